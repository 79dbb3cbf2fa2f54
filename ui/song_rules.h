#pragma once

#include "archive/archive_image.h"

#include <QString>
#include <QStringList>

#include <vector>

namespace tapegrove {

// The texts and marks of the song list and of the selected song's header, as
// pure functions of the song and its image.
namespace SongRules {

// "MT2 · 44 kHz · 37 V-Tracks": the rate in whole kilohertz, truncated.
QString listDetail(const MusicProject& project);
// The folder label, after "VS: <recorder's name> · " once the user renamed the song.
QString listOrigin(const MusicProject& project, const QString& folderLabel);
// Issues first, then the image's unreadable sectors falling inside any V-Track.
bool damaged(const ArchiveImage& image, const MusicProject& project);

// The list's action bar.
struct BarState {
    bool enabled = true; // the list and the bar as a whole
    bool remove = false;
    bool duplicates = false;
    bool clear = false;
};
BarState bar(bool busy, bool hasSelection, int songs);

// The header's capsules: mode, rate, tempo (with a tempo table), V-Tracks.
QStringList pills(const MusicProject& project);
// The recorder's name after "VS: ", or empty when the user kept it.
QString recorderName(const MusicProject& project);

struct IntegrityBadge {
    QString text;
    QString symbol;
    bool warning = false; // orange; else green
};
IntegrityBadge integrity(int damagedTracks, int issues);

// The scene list's first entry is the mix as saved, so the count leaves it out.
int sceneCount(int scenes);
// "Pistas", "Cenas (n)", "Relatório", "Mixer".
QStringList tabTitles(int scenes);

// The rename popover's texts for a song.
struct RenameTexts {
    QString title;
    QString detail;
    QString placeholder;
    QString initial;
};
RenameTexts renameTexts(const MusicProject& project);
// The stored name the name fields start from: empty while the recorder's name stands.
QString editableName(const MusicProject& project);

} // namespace SongRules

} // namespace tapegrove

#pragma once

#include "archive/damage_ranges.h"
#include "archive/song_model.h"

#include <QString>
#include <QStringList>

#include <cstdint>
#include <map>
#include <vector>

namespace tapegrove {

// The report tab's texts and enable rules, as pure functions of the song, the
// facts of its image and the model's damage, log and busy flag.
namespace ReportRules {

using Damage = std::map<QString, std::vector<DamageRange>>;

// What the report needs of the image the song came from.
struct ImageFacts {
    QString url;
    bool sectorMapFound = false;
    std::int64_t badSectors = 0;
};

// Issues found while reading the song, or V-Tracks with silent stretches.
bool damaged(const MusicProject& song, const Damage& damage);

struct Status {
    QString text;
    QString symbol;
    bool warning = false; // orange; else green

    friend bool operator==(const Status&, const Status&) = default;
};
Status status(const MusicProject& song, const Damage& damage, const ImageFacts& image);

// "Pista 01 · V-Track 02: 0:01.00–0:02.00" for each damaged V-Track, in song order.
QStringList damageLines(const MusicProject& song, const Damage& damage);
// "• <issue>" for each issue, in order.
QStringList issueLines(const MusicProject& song);
// The advice for a damaged song, by the image's kind; empty for a sound one.
QString tip(const MusicProject& song, const Damage& damage, const QString& imageURL);

// "SHA-256: <digest>".
QString digestLine(const QString& digest);

// The log as shown, and whether it can be cleared.
QString logText(const QString& log);
bool canClearLog(const QString& log);
// Saving the project information starts work.
bool canSaveInformation(bool busy);

} // namespace ReportRules
} // namespace tapegrove

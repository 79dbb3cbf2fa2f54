#pragma once

#include "model/saved_names.h"
#include "model/track_group.h"
#include "playback/mixer_state.h"

#include <QByteArray>
#include <QJsonObject>
#include <QString>
#include <QStringList>

#include <map>
#include <optional>
#include <vector>

namespace tapegrove {

// A saved session: the open images, the selected song, the user's groups and
// names of the listed songs, the two destination folders, the stereo-pair
// option and the mixer settings per song.
struct SessionFile {
    static constexpr int kVersion = 2;

    int version = kVersion;          // written, never examined on reading
    QStringList images;              // image data files; every disc of a joined backup
    std::optional<QString> selected; // a song id
    std::map<QString, std::vector<TrackGroup>> groups;
    std::map<QString, SavedNames> names;
    std::optional<QString> destination;
    std::optional<QString> abletonDestination;
    std::optional<bool> joinStereo;
    std::optional<std::map<QString, MixerState>> mixers;

    friend bool operator==(const SessionFile&, const SessionFile&) = default;
};

// Optional fields are left out when absent. Reading is strict: a missing
// required key or a wrong JSON type anywhere throws ArchiveError; mixer
// states are not range-checked here.
QJsonObject toJson(const SessionFile& session);
SessionFile sessionFileFromJson(const QJsonObject& object);

} // namespace tapegrove

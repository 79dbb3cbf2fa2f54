#pragma once

#include "archive/damage_ranges.h"
#include "archive/song_model.h"

#include <QString>

#include <utility>
#include <vector>

namespace tapegrove {

// What the inspector shows: a V-Track or a group, by id.
struct InspectedItem {
    enum class Kind { Track, Group };
    Kind kind = Kind::Track;
    QString id;

    static InspectedItem track(QString id) { return {Kind::Track, std::move(id)}; }
    static InspectedItem group(QString id) { return {Kind::Group, std::move(id)}; }

    friend bool operator==(const InspectedItem&, const InspectedItem&) = default;
};

// A scene's V-Tracks that the song has, and the (track, V-Track) pairs it lacks.
struct SceneContent {
    std::vector<AudioTrack> present;
    std::vector<std::pair<int, int>> missing;
};

// One song offered for a combined migration.
struct CombinePart {
    QString id; // song id
    bool include = true;
    double offset = 0; // seconds

    friend bool operator==(const CombinePart&, const CombinePart&) = default;
};

} // namespace tapegrove

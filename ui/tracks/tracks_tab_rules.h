#pragma once

#include "archive/mix_scene.h"
#include "archive/song_model.h"
#include "model/tapegrove_model.h"
#include "model/track_group.h"
#include "ui/timeline/timeline_window.h"

#include <QString>

#include <functional>
#include <optional>
#include <vector>

namespace tapegrove {

// One entry of the tracks timeline: a group, or a V-Track under its expanded group.
struct TracksRow {
    enum class Kind { Group, Track };
    Kind kind = Kind::Group;
    TrackGroup group;
    AudioTrack track; // only for a V-Track row

    // "g-" and the group's id, or "t-" and the V-Track's id: a group made of
    // one V-Track never shares its row's identity with that V-Track's row.
    QString id() const;

    friend bool operator==(const TracksRow&, const TracksRow&) = default;
};

namespace TracksTabRules {

// The header column left of the ruler and of every lane.
inline constexpr double kHeaderWidth = 240;
// Empty room right of the lanes.
inline constexpr double kTrailingRoom = 12;
inline constexpr double kMinimumLaneWidth = 100;
inline constexpr double kRulerHeight = 22;
inline constexpr double kMaximumZoom = 5;

// The lanes take the timeline area's width but the header column and the
// room right of them, and never less than the minimum.
double laneWidth(double areaWidth);
// The position slider is there only while the timeline is zoomed in.
bool showsPositionRow(double zoomLevel);

// "Destacando: " and the active scene's title; empty without an active scene.
QString sceneLabel(const std::optional<MixScene>& activeScene);
// The V-Tracks the active scene uses; absent without an active scene.
std::optional<IdSet> sceneTrackIDs(const std::optional<MixScene>& activeScene);
// A V-Track row is faint when a scene is active and does not use the V-Track.
bool trackDimmed(const std::optional<IdSet>& sceneIDs, const QString& trackID);

// Each visible group, followed by its visible V-Tracks when it is expanded.
std::vector<TracksRow> rows(const GroupList& visibleGroups, const IdSet& expanded,
                            const std::function<std::vector<AudioTrack>(const TrackGroup&)>& visibleTracks);

} // namespace TracksTabRules

} // namespace tapegrove

/*
 * Works out, without widgets, the numbers and the row list that TracksTab::refresh() uses to lay
 * out the tracks tab: the lane width, whether the position slider shows, the scene caption and the
 * V-Track ids the scene plays, and the group and V-Track rows in order.
 */
#include "ui/tracks/tracks_tab_rules.h"

#include "ui/ui_text.h"

#include <algorithm>

namespace tapegrove {

QString TracksRow::id() const
{
    return kind == Kind::Group ? QStringLiteral("g-") + group.id : QStringLiteral("t-") + track.id();
}

namespace TracksTabRules {

double laneWidth(double areaWidth)
{
    // 1000 minus 240 minus 12 gives 748; anything at 352 or below gives 100.
    return std::max(areaWidth - kHeaderWidth - kTrailingRoom, kMinimumLaneWidth);
}

bool showsPositionRow(double zoomLevel)
{
    // Exactly 0.01 still hides the slider.
    return zoomLevel > 0.01;
}

QString sceneLabel(const std::optional<MixScene>& activeScene)
{
    return activeScene ? uiText("Destacando: ") + activeScene->title() : QString();
}

std::optional<IdSet> sceneTrackIDs(const std::optional<MixScene>& activeScene)
{
    if (!activeScene)
        return std::nullopt;
    const QStringList ids = activeScene->trackIDs();
    // A V-Track the scene names twice appears in the set once.
    return IdSet(ids.begin(), ids.end());
}

bool trackDimmed(const std::optional<IdSet>& sceneIDs, const QString& trackID)
{
    // With no scene the set is absent, so nothing is dimmed.
    return sceneIDs && sceneIDs->count(trackID) == 0;
}

std::vector<TracksRow> rows(const GroupList& visibleGroups, const IdSet& expanded,
                            const std::function<std::vector<AudioTrack>(const TrackGroup&)>& visibleTracks)
{
    std::vector<TracksRow> made;
    for (const TrackGroup& group : visibleGroups) {
        // Each group gets a row even when collapsed, with a default-built track.
        made.push_back(TracksRow{TracksRow::Kind::Group, group, {}});
        if (expanded.count(group.id) == 0)
            continue;
        // Each track is moved out of the vector that visibleTracks returns, which lives until the
        // loop ends.
        for (AudioTrack& track : visibleTracks(group))
            made.push_back(TracksRow{TracksRow::Kind::Track, group, std::move(track)});
    }
    return made;
}

} // namespace TracksTabRules

} // namespace tapegrove

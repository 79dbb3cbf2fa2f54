/*
 * Checks the tracks tab's rules with plain values and no widgets: the lane width and its floor,
 * the zoom threshold for the position slider, the scene caption and the faint V-Tracks, and the
 * order and ids of rows for collapsed and expanded groups. Rows come from a hand-made group list
 * and a visibility callback that hides 4-1, standing for a V-Track hidden as tiny.
 */
#include "ui/tracks/tracks_tab_rules.h"

#include "testing/qt_printers.h"
#include "testing/song_values.h"

#include <QStringList>

#include <gtest/gtest.h>

namespace tapegrove {
namespace {

using testkit::event;
using testkit::song;
using testkit::vtrack;

TrackGroup group(const char* id, QStringList members)
{
    TrackGroup made;
    made.id = QString::fromLatin1(id);
    made.trackIDs = std::move(members);
    return made;
}

TEST(TracksTabRules, LanesTakeTheAreaButTheHeaderAndNeverLessThanAHundred)
{
    // 1000 - 240 - 12 = 748; at 352 the subtraction gives exactly the 100 floor, and 300 would
    // give 48, so it is raised to 100.
    EXPECT_EQ(TracksTabRules::laneWidth(1000), 748);
    EXPECT_EQ(TracksTabRules::laneWidth(352), 100);
    EXPECT_EQ(TracksTabRules::laneWidth(300), 100);
    EXPECT_FALSE(TracksTabRules::showsPositionRow(0));
    EXPECT_FALSE(TracksTabRules::showsPositionRow(0.01));
    EXPECT_TRUE(TracksTabRules::showsPositionRow(0.011));
}

TEST(TracksTabRules, TheActiveSceneNamesTheHighlightAndFadesTheOtherVTracks)
{
    EXPECT_EQ(TracksTabRules::sceneLabel(std::nullopt), QString());
    EXPECT_EQ(TracksTabRules::sceneTrackIDs(std::nullopt), std::nullopt);
    EXPECT_FALSE(TracksTabRules::trackDimmed(std::nullopt, "1-1"));

    MixScene scene;
    scene.index = 3;
    scene.vtracks.fill(1);
    // The value at index 1 is the V-Track used by track 2, so this scene plays 2-4 in place of
    // 2-1.
    scene.vtracks[1] = 4;
    EXPECT_EQ(TracksTabRules::sceneLabel(scene), QStringLiteral("Destacando: Cena 3"));
    const auto ids = TracksTabRules::sceneTrackIDs(scene);
    ASSERT_TRUE(ids);
    EXPECT_FALSE(TracksTabRules::trackDimmed(ids, "1-1"));
    EXPECT_FALSE(TracksTabRules::trackDimmed(ids, "2-4"));
    // 2-1 is faint because the scene plays 2-4 on that track.
    EXPECT_TRUE(TracksTabRules::trackDimmed(ids, "2-1"));
}

TEST(TracksTabRules, ExpandedGroupsShowTheirVisibleVTracksBelowThem)
{
    // A group made of one V-Track may carry that V-Track's id as its own.
    const GroupList groups{group("1-1", {"1-1"}), group("g2", {"2-1", "3-1", "4-1"}), group("g3", {"5-1"})};
    const auto visible = [](const TrackGroup& group) {
        std::vector<AudioTrack> tracks;
        for (const QString& id : group.trackIDs) {
            if (id != QStringLiteral("4-1")) // hidden as tiny
                tracks.push_back(vtrack(id.section('-', 0, 0).toInt(), 1, {}));
        }
        return tracks;
    };
    const auto ids = [](const std::vector<TracksRow>& rows) {
        QStringList made;
        for (const TracksRow& row : rows)
            made << row.id();
        return made;
    };
    EXPECT_EQ(ids(TracksTabRules::rows(groups, {}, visible)), QStringList({"g-1-1", "g-g2", "g-g3"}));
    EXPECT_EQ(ids(TracksTabRules::rows(groups, {"1-1", "g2"}, visible)),
              QStringList({"g-1-1", "t-1-1", "g-g2", "t-2-1", "t-3-1", "g-g3"}));
    const auto rows = TracksTabRules::rows(groups, {"g2"}, visible);
    // With only g2 expanded the order is g-1-1, g-g2, t-2-1, so the third row is a track row that
    // carries its group.
    EXPECT_EQ(rows[2].kind, TracksRow::Kind::Track);
    EXPECT_EQ(rows[2].group.id, QStringLiteral("g2"));
    // Expanding an id of a group that is not listed adds nothing.
    EXPECT_TRUE(TracksTabRules::rows({}, {"g2"}, visible).empty());
}

} // namespace
} // namespace tapegrove

/*
 * Drives a 1000 by 500 TracksTab over the shared tracks fixture and checks it through its widgets:
 * rows kept by identity as groups expand and marks change, waves reaching the right lanes, the one
 * window shared by ruler, playhead and lanes under zoom and scroll, the reset on leaving the tab,
 * scene dimming, ruler clicks seeking the preview, and a 256 V-Track song whose rows are made only
 * near the visible band.
 */
#include "ui/tracks/tracks_tab.h"

#include "ui/timeline/lane_canvas.h"
#include "ui/timeline/playhead_overlay.h"
#include "ui/timeline/ruler_view.h"
#include "ui/tracks/check_box.h"
#include "ui/tracks/group_lane_row.h"
#include "ui/tracks/track_lane_row.h"
#include "ui/tracks/track_list.h"
#include "ui/tracks/tracks_test_song.h"
#include "ui/tracks/tracks_toolbar.h"

#include <QLabel>
#include <QScrollArea>
#include <QScrollBar>
#include <QSlider>
#include <QTest>

namespace tapegrove {
namespace {

struct TracksTabTest : testkit::TracksFixture {
    TracksTabTest()
    {
        tab.resize(1000, 500);
        tab.show();
    }

    TracksTab tab{*model};
};

TEST_F(TracksTabTest, RowsFollowTheGroupsAndAreKeptByIdentity)
{
    // g4 is missing because its only V-Track is half a second long and tiny V-Tracks start hidden.
    EXPECT_EQ(tab.list().rowIDs(), QStringList({"g-g1", "g-g3"}));
    LaneRow* first = tab.list().row("g-g1");
    model->setExpanded({"g1", "g3"});
    EXPECT_EQ(tab.list().rowIDs(), QStringList({"g-g1", "t-1-1", "t-2-1", "g-g3", "t-3-1"}));
    EXPECT_EQ(tab.list().row("g-g1"), first);
    // Rows start below one another, each followed by its divider.
    EXPECT_EQ(tab.list().row("t-1-1")->y(), 31);
    EXPECT_EQ(tab.list().row("t-2-1")->y(), 31 + 43);
    LaneRow* track = tab.list().row("t-2-1");
    model->setSelectedTracks({"2-1"});
    model->setInspected(InspectedItem::track("2-1"));
    // Selection and inspection restyle the existing row rather than replacing it.
    EXPECT_EQ(tab.list().row("t-2-1"), track);
    EXPECT_DOUBLE_EQ(track->backgroundOpacity(), 0.16);

    model->setHideTiny(false);
    // Showing tiny V-Tracks brings back g4 at the end.
    EXPECT_EQ(tab.list().rowIDs().last(), QStringLiteral("g-g4"));
    model->setExpanded({"g3"});
    EXPECT_EQ(tab.list().rowIDs(), QStringList({"g-g1", "g-g3", "t-3-1", "g-g4"}));
    EXPECT_EQ(tab.list().row("g-g1"), first);
}

TEST_F(TracksTabTest, ArrivingWavesReachTheLanesOfTheirVTracks)
{
    model->setExpanded({"g1"});
    const TrackWave wave{0, {40, 80, 120}};
    testkit::internals(*model).previews().setWave(QStringLiteral("2-1"), wave);
    EXPECT_EQ(tab.list().row("t-2-1")->lane().waves(), std::vector<TrackWave>{wave});
    EXPECT_TRUE(tab.list().row("t-1-1")->lane().waves().empty());
    // An expanded group shows bars only; collapsed, it merges its V-Tracks' waves.
    EXPECT_TRUE(tab.list().row("g-g1")->lane().waves().empty());
    model->setExpanded({});
    EXPECT_EQ(tab.list().row("g-g1")->lane().waves(), std::vector<TrackWave>{wave});
    const TrackWave louder{0, {200}};
    testkit::internals(*model).previews().setWave(QStringLiteral("2-1"), louder);
    EXPECT_EQ(tab.list().row("g-g1")->lane().waves(), std::vector<TrackWave>{louder});
}

TEST_F(TracksTabTest, ZoomAndScrollMoveOneWindowSharedByRulerPlayheadAndLanes)
{
    // 3-1 ends at 245000 samples, 245 seconds at the fixture's 1000 samples a second.
    const double length = 245000; // the latest V-Track end
    EXPECT_EQ(tab.window(), (TimelineWindow{0, length}));
    EXPECT_TRUE(tab.positionRow().isHidden());
    // 1000 - 240 - 12 = 748.
    EXPECT_EQ(tab.laneWidth(), 1000 - 240 - 12);
    EXPECT_EQ(tab.ruler().rulerWidth(), 748);
    EXPECT_EQ(tab.ruler().x(), 240);
    // Its labels may run into the room right of the lanes.
    EXPECT_EQ(tab.ruler().width(), 748 + 12);
    EXPECT_EQ(tab.list().row("g-g1")->findChild<LaneCanvas*>()->x(), 240);

    tab.toolbar().zoom().setValue(tab.toolbar().zoom().maximum());
    EXPECT_EQ(tab.zoomLevel(), 5);
    EXPECT_FALSE(tab.positionRow().isHidden());
    tab.positionSlider().setValue(tab.positionSlider().maximum());
    // At zoom 5 the window spans a 32nd of the song, and scroll 1 pins it to the end: 237343.75 to
    // 245000.
    const TimelineWindow last{length - length / 32, length};
    EXPECT_EQ(tab.window(), last);
    EXPECT_EQ(tab.ruler().window(), last);
    EXPECT_EQ(tab.list().row("g-g1")->findChild<LaneCanvas*>()->window(), last);

    // The playhead lies over the lanes: at the window's end, the lanes' right edge.
    model.player->setMixerPosition(245.0);
    ASSERT_TRUE(tab.playhead().lineX());
    EXPECT_DOUBLE_EQ(*tab.playhead().lineX(), 240 + 748);
    model.player->setMixerPosition(100.0);
    // 100 seconds lies before the window's start, so no line is drawn.
    EXPECT_FALSE(tab.playhead().lineX());

    // Zooming out keeps the scroll; at zoom 0 it changes nothing.
    tab.setZoomLevel(0);
    EXPECT_EQ(tab.scroll(), 1);
    EXPECT_TRUE(tab.positionRow().isHidden());
    // With scroll still at 1, zoom 0 shows the whole song.
    EXPECT_EQ(tab.window(), (TimelineWindow{0, length}));

    // A narrow tab keeps lanes 100 points wide.
    tab.resize(300, 400);
    EXPECT_EQ(tab.laneWidth(), 100);
    // 240 header + 100 lane.
    EXPECT_EQ(tab.list().width(), 340);
}

TEST_F(TracksTabTest, LeavingTheTabForgetsZoomAndScroll)
{
    tab.setZoomLevel(3);
    tab.setScroll(0.5);
    model->setMainTab(TapegroveModel::MainTab::Report);
    // Returning to the tab does not restore what was there before leaving.
    model->setMainTab(TapegroveModel::MainTab::Tracks);
    EXPECT_EQ(tab.zoomLevel(), 0);
    EXPECT_EQ(tab.scroll(), 0);
    EXPECT_EQ(tab.toolbar().zoom().value(), 0);
}

TEST_F(TracksTabTest, TheActiveSceneIsNamedAboveTheHeadersAndFadesUnusedLanes)
{
    model->setExpanded({"g1", "g3"});
    EXPECT_EQ(tab.sceneLabel().text(), QString());
    EXPECT_FALSE(tab.list().row("t-1-1")->lane().dimmed());
    // Scene 1 plays V-Track 2 on every track but the third, so 1-1 and 2-1 fade and 3-1 stays.
    model->setActiveScene(1);
    EXPECT_EQ(tab.sceneLabel().text(), QStringLiteral("Destacando: Cena 1"));
    EXPECT_TRUE(tab.list().row("t-1-1")->lane().dimmed());
    // g1 fades because the scene plays none of its members; g3 keeps its colour through 3-1.
    EXPECT_TRUE(tab.list().row("g-g1")->lane().dimmed());
    EXPECT_FALSE(tab.list().row("t-3-1")->lane().dimmed());
    EXPECT_FALSE(tab.list().row("g-g3")->lane().dimmed());
    model->setActiveScene(std::nullopt);
    EXPECT_FALSE(tab.list().row("t-1-1")->lane().dimmed());
}

TEST_F(TracksTabTest, ClickingTheRulerMovesThePreviewOnlyWhileOneIsLoaded)
{
    std::vector<double> seeks;
    model.player->onProjectSeek = [&](double seconds) { seeks.push_back(seconds); };
    // x = 374 is in the ruler's own coordinates, half of its 748 point lane.
    QTest::mouseClick(&tab.ruler(), Qt::LeftButton, {}, QPoint(374, 10));
    EXPECT_TRUE(seeks.empty());
    model.player->setMixerPosition(0.0);
    QTest::mouseClick(&tab.ruler(), Qt::LeftButton, {}, QPoint(374, 10));
    ASSERT_EQ(seeks.size(), 1u);
    // Halfway through a 245 second song: 122.5 seconds.
    EXPECT_NEAR(seeks[0], 245.0 * 374 / 748, 1e-9);
}

TEST_F(TracksTabTest, ASongWithoutGroupsShowsNoRowsAndAnotherSongStartsAtTheTop)
{
    MusicProject many = testkit::song(QStringLiteral("b"), {});
    for (int track = 1; track <= 16; ++track) {
        for (int vtrack = 1; vtrack <= 16; ++vtrack)
            many.tracks.push_back(testkit::vtrack(track, vtrack, {testkit::event(0, 441000, 0, "T")}));
    }
    MusicProject empty = testkit::song(QStringLiteral("c"), {});
    testkit::listAndSelect(*model, {many, empty}, many.id);
    IdSet all;
    for (const TrackGroup& group : model->groups())
        all.insert(group.id);
    model->setExpanded(all);
    // One row per V-Track plus one per group, however the groups were formed.
    EXPECT_EQ(tab.list().rowIDs().size(), 256u + model->groups().size());
    // The scroll bar keeps to the room right of the lanes.
    QCoreApplication::processEvents();
    EXPECT_TRUE(tab.scrollArea().verticalScrollBar()->isVisible());
    // The narrow bar leaves the whole header and lane visible.
    EXPECT_GE(tab.scrollArea().viewport()->width(), 240 + tab.laneWidth());
    // Only the rows in view (and a few around it) are made.
    EXPECT_LT(tab.list().findChildren<LaneRow*>().size(), 40);
    EXPECT_FALSE(tab.list().row("t-16-16"));
    QScrollBar& bar = *tab.scrollArea().verticalScrollBar();
    bar.setValue(bar.maximum());
    LaneRow* row = tab.list().row("t-16-16");
    ASSERT_TRUE(row);
    // The last row's bottom plus its 1 point divider ends the list.
    EXPECT_EQ(row->y() + row->height() + 1, tab.list().height());
    // Marking one V-Track refreshes the rows in place.
    model->setSelectedTracks({"16-16"});
    EXPECT_EQ(tab.list().row("t-16-16"), row);
    EXPECT_EQ(row->checkBox().mark(), CheckMark::On);

    model->setSelectedProject(empty.id);
    model->loadGroups();
    EXPECT_TRUE(tab.list().rowIDs().isEmpty());
    // Switching songs resets the scroll to the top.
    EXPECT_EQ(tab.scrollArea().verticalScrollBar()->value(), 0);
    // A song with no V-Tracks gets a window of 0 to 1.
    EXPECT_EQ(tab.window(), (TimelineWindow{0, 1}));
}

} // namespace
} // namespace tapegrove

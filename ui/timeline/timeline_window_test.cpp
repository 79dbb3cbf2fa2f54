/*
 * Table-driven tests pin down the timeline arithmetic: song length from V-Track ends, the window
 * for zoom and scroll over a 3200-sample song, sample-to-x mapping, click-to-seconds with
 * clamping, playhead visibility with inclusive ends, and the ruler's seek rule. Each loop streams
 * its row's inputs on failure so the broken row can be told apart.
 */
#include "ui/timeline/timeline_window.h"

#include "testing/song_values.h"

#include <gtest/gtest.h>

#include <optional>
#include <vector>

namespace tapegrove {
namespace {

using testkit::event;
using testkit::song;
using testkit::vtrack;

TEST(TimelineWindow, SongLengthIsTheLatestEndOfAnyVTrack)
{
    // An empty song and a V-Track with no events both fall back to the floor of 1.
    EXPECT_EQ(TimelineMath::songLength(song("a", {})), 1);
    EXPECT_EQ(TimelineMath::songLength(song("a", {vtrack(1, 1, {})})), 1);
    EXPECT_EQ(TimelineMath::songLength(
                  song("a", {vtrack(1, 1, {event(0, 500, 0, "A")}), vtrack(2, 3, {event(900, 44100, 0, "B")})})),
              44100);
    EXPECT_EQ(TimelineMath::songLength(song("s", {vtrack(1, 1, {event(10, 500, 0, "A")}),
                                                  vtrack(2, 1, {event(0, 900, 0, "B")})})),
              900); // not the last V-Track's end
}

TEST(TimelineWindow, TheWindowShrinksWithZoomAndScrollsOverTheRest)
{
    struct Row {
        double zoom, scroll;
        TimelineWindow window;
    };
    // At zoom 5 the window is 3200/32 = 100 samples, and scroll 1 places all 3100 hidden samples
    // to its left.
    const std::vector<Row> rows{
        {0, 0, {0, 3200}}, {0, 1, {0, 3200}},                           // at zoom 0 scrolling changes nothing
        {1, 0, {0, 1600}}, {1, 0.5, {800, 2400}}, {5, 1, {3100, 3200}}, // the last 1/32, ending at the song's end
    };
    for (const Row& row : rows) {
        const TimelineWindow window = TimelineMath::window(3200, row.zoom, row.scroll);
        EXPECT_DOUBLE_EQ(window.start, row.window.start) << row.zoom << " " << row.scroll;
        EXPECT_DOUBLE_EQ(window.end, row.window.end) << row.zoom << " " << row.scroll;
    }
}

TEST(TimelineWindow, SamplePositionsMapToTheSameXEverywhere)
{
    struct Row {
        TimelineWindow window;
        double sample, offset, width, x;
    };
    // Take the row with offset 240: 22050 is half of 44100, so x = 240 + 0.5×700 = 590. A sample
    // before the window maps left of the lane's start, here 240 + (0−44100)/44100×100 = 140.
    const std::vector<Row> rows{
        {{0, 44100}, 0, 0, 700, 0},         {{0, 44100}, 44100, 0, 700, 700},
        {{0, 44100}, 22050, 240, 700, 590}, {{44100, 88200}, 0, 240, 100, 140}, // before the window: left of the lane
        {{1000, 1001}, 1000.5, 0, 64, 32},                                      // a fractional window
    };
    for (const Row& row : rows)
        EXPECT_DOUBLE_EQ(TimelineMath::x(row.window, row.sample, row.offset, row.width), row.x) << row.sample;
}

TEST(TimelineWindow, ClicksSeekWithinTheWindowAndClampAtItsEnds)
{
    const TimelineWindow window{44100, 44100 * 11};
    struct Row {
        double x, seconds;
    };
    // Here x 500 on a 1000-wide ruler is fraction 0.5 of a 10-second span starting at 1 s, giving
    // 6 s. The values −40 and 1300 clamp to 1 s and 11 s.
    for (const Row& row : std::vector<Row>{{0, 1}, {500, 6}, {1000, 11}, {-40, 1}, {1300, 11}})
        EXPECT_DOUBLE_EQ(TimelineMath::secondsAt(window, 44100, row.x, 1000), row.seconds) << row.x;
}

TEST(TimelineWindow, PlayheadShowsInsideTheWindowEndsIncluded)
{
    const TimelineWindow window{48000, 96000};
    struct Row {
        std::optional<double> seconds;
        std::optional<double> x;
    };
    // At 48000 samples per second the window covers 1 s to 2 s. Then 1.5 s is sample 72000, so x =
    // 240 + 0.5×100 = 290, and 2.0001 s lies just past the end.
    const std::vector<Row> rows{
        {std::nullopt, std::nullopt}, {0.5, std::nullopt}, {1.0, 240.0}, {1.5, 290.0}, {2.0, 340.0},
        {2.0001, std::nullopt},
    };
    for (const Row& row : rows)
        EXPECT_EQ(TimelineMath::playheadX(window, 48000, row.seconds, 240, 100), row.x) << row.seconds.value_or(-1);
}

TEST(TimelineWindow, RulerSeeksWithAnActionOrAPlayheadThatIsNotPreparing)
{
    struct Row {
        bool action, playhead, preparing, seeks;
    };
    // Among the rows without an action, only the one with a playhead that is not preparing seeks.
    const std::vector<Row> rows{
        {true, false, false, true},   {true, false, true, true},  {true, true, true, true},
        {false, false, false, false}, {false, true, false, true}, {false, true, true, false},
        {false, false, true, false},
    };
    for (const Row& row : rows)
        EXPECT_EQ(TimelineMath::rulerSeeks(row.action, row.playhead, row.preparing), row.seeks)
            << row.action << row.playhead << row.preparing;
}

} // namespace
} // namespace tapegrove

#include "ui/timeline/ruler_ticks.h"

#include "testing/qt_printers.h"

#include <QStringList>

#include <gtest/gtest.h>

#include <vector>

namespace tapegrove {
namespace {

QStringList labels(const std::vector<RulerTick>& ticks)
{
    QStringList made;
    for (const RulerTick& tick : ticks)
        made.append(tick.label);
    return made;
}

TEST(RulerTicks, StepIsTheFirstThatLeavesSeventyPointsBetweenTicks)
{
    struct Row {
        double seconds, width, step;
    };
    const std::vector<Row> rows{
        {30, 700, 5},      // 2 s ticks would lie about 47 points apart
        {60, 700, 10},     // 5 s ticks would lie about 58 points apart
        {10, 700, 1},      // exactly 70 points apart
        {10.01, 700, 2},   // a hair under 70
        {3600, 700, 600},  // 300 s still too close
        {14400, 300, 600}, // four hours over 300 points
        {0.001, 300, 1},   // an empty song
        {1200, 700, 120},
    };
    for (const Row& row : rows)
        EXPECT_EQ(RulerTicks::step(row.seconds, row.width), row.step) << row.seconds << " over " << row.width;
}

TEST(RulerTicks, TicksRunFromTheFirstWholeStepToTheWindowEnd)
{
    const std::vector<RulerTick> thirty = RulerTicks::ticks({0, 30 * 44100.0}, 44100, 700);
    EXPECT_EQ(labels(thirty), QStringList({"0:00", "0:05", "0:10", "0:15", "0:20", "0:25", "0:30"}));
    EXPECT_DOUBLE_EQ(thirty[1].x, 700.0 / 6);
    EXPECT_DOUBLE_EQ(thirty.back().x, 700);

    // Minutes are not folded into hours.
    const std::vector<RulerTick> hours = RulerTicks::ticks({0, 4 * 3600 * 48000.0}, 48000, 300);
    ASSERT_EQ(hours.size(), 25u);
    EXPECT_EQ(hours[1].label, QStringLiteral("10:00"));
    EXPECT_EQ(hours.back().label, QStringLiteral("240:00"));

    // A window from 7.3 s with 5 s ticks starts at 10 s, 2.7 s in.
    const std::vector<RulerTick> late = RulerTicks::ticks({7.3 * 1000, 37.3 * 1000}, 1000, 700);
    ASSERT_FALSE(late.empty());
    EXPECT_DOUBLE_EQ(late.front().seconds, 10);
    EXPECT_NEAR(late.front().x, 2.7 / 30 * 700, 1e-9);
    EXPECT_EQ(late.back().label, QStringLiteral("0:35"));
}

TEST(RulerTicks, AnEmptySongShowsOneTickAtTheLeftEdge)
{
    const std::vector<RulerTick> ticks = RulerTicks::ticks({0, 1}, 44100, 500);
    ASSERT_EQ(ticks.size(), 1u);
    EXPECT_EQ(ticks[0], (RulerTick{0, 0, QStringLiteral("0:00")}));
}

// A label starts 3 points right of its tick and may run into the room past
// the ruler's edge; one that would still be cut moves left to show whole.
TEST(RulerTicks, LabelsRunPastTheEdgeAndStayWhole)
{
    const struct {
        double tickX;
        double labelWidth;
        double width;
        double room;
        double left;
    } rows[] = {
        {0, 22, 500, 0, 3},
        // Ends 5 points short of the edge, then exactly at it.
        {470, 22, 500, 0, 473},
        {475, 22, 500, 0, 478},
        // Runs 12 points into the room.
        {490, 22, 500, 12, 490},
        // The last tick at the edge moves left, with room and without.
        {499, 22, 500, 12, 490},
        {500, 22, 500, 0, 478},
    };
    for (const auto& row : rows)
        EXPECT_DOUBLE_EQ(RulerTicks::labelLeft(row.tickX, row.labelWidth, row.width, row.room), row.left)
            << row.tickX << " " << row.room;
}

} // namespace
} // namespace tapegrove

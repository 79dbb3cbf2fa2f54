#include "ui/timeline/lane_drawing.h"

#include "testing/qt_printers.h"
#include "testing/song_values.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

namespace tapegrove {
namespace {

using LaneDrawing::Lane;
using testkit::event;
using testkit::vtrack;

// A wave of one byte per bin, bins 100 samples long, its first bin at `first`.
TrackWave wave(std::int64_t first, std::vector<std::uint8_t> bins)
{
    return TrackWave{first, std::move(bins)};
}

TEST(LaneDrawing, WaveColumnsGrowWithTheRootOfThePeak)
{
    struct Row {
        double height;
        std::uint8_t byte;
        double columnHeight; // 0: no column
    };
    const std::vector<Row> rows{
        {42, 0, 0},
        {42, 1, 0},
        {42, 2, 2 * std::sqrt(2 / 255.0) * 16},
        {42, 128, 2 * std::sqrt(128 / 255.0) * 16},
        {42, 255, 32},
        {30, 255, 20},
        {14, 3, 1}, // a lane with no reach keeps a 1-point mark
    };
    for (const Row& row : rows) {
        // One column per bin: 10 bins of 100 samples over 10 points.
        const Lane lane{{0, 1000}, 10, row.height};
        std::vector<QRectF> columns;
        LaneDrawing::waveColumns(lane, {wave(0, std::vector<std::uint8_t>(10, row.byte))}, 100, 0, 10, columns);
        if (row.columnHeight == 0) {
            EXPECT_TRUE(columns.empty()) << int(row.byte);
            continue;
        }
        ASSERT_EQ(columns.size(), 10u) << int(row.byte);
        EXPECT_NEAR(columns[3].height(), row.columnHeight, 1e-9) << int(row.byte);
        const double half = std::sqrt(row.byte / 255.0) * (row.height / 2 - 5);
        EXPECT_NEAR(columns[3].top(), row.height / 2 - half, 1e-9);
        EXPECT_EQ(columns[3].x(), 3);
        EXPECT_EQ(columns[3].width(), 1);
    }
    const Lane tall{{0, 1000}, 10, 42};
    std::vector<QRectF> full;
    LaneDrawing::waveColumns(tall, {wave(0, std::vector<std::uint8_t>(10, 255))}, 100, 0, 10, full);
    EXPECT_EQ(full[0].top(), 5);
    EXPECT_EQ(full[0].bottom(), 37);
}

TEST(LaneDrawing, WaveColumnsTakeTheLoudestCoveredBinOfEveryWave)
{
    // Two bins per point: the column's peak is the larger of its two bins.
    const Lane lane{{0, 800}, 4, 42};
    std::vector<QRectF> columns;
    LaneDrawing::waveColumns(lane, {wave(0, {10, 200, 0, 0, 0, 0, 1, 0})}, 100, 0, 4, columns);
    ASSERT_EQ(columns.size(), 1u);
    EXPECT_NEAR(columns[0].height(), 2 * std::sqrt(200 / 255.0) * 16, 1e-9);

    // A wave starting later on the timeline, merged with a quieter one: the loudest wins.
    columns.clear();
    LaneDrawing::waveColumns(lane, {wave(0, {5, 5, 5, 5, 5, 5, 5, 5}), wave(4, {255, 255})}, 100, 0, 4, columns);
    ASSERT_EQ(columns.size(), 4u);
    // A column reaches into its right neighbour's first bin.
    EXPECT_NEAR(columns[0].height(), 2 * std::sqrt(5 / 255.0) * 16, 1e-9);
    EXPECT_EQ(columns[1].height(), 32);
    EXPECT_EQ(columns[2].height(), 32);
    EXPECT_NEAR(columns[3].height(), 2 * std::sqrt(5 / 255.0) * 16, 1e-9);

    // Zoomed in past one bin per point, neighbouring columns repeat the bin.
    columns.clear();
    LaneDrawing::waveColumns(Lane{{0, 100}, 8, 42}, {wave(0, {64, 0})}, 100, 0, 8, columns);
    ASSERT_EQ(columns.size(), 8u);
    EXPECT_EQ(columns[0].height(), columns[7].height());

    // Only the asked columns, and none without a width.
    columns.clear();
    LaneDrawing::waveColumns(lane, {wave(0, std::vector<std::uint8_t>(8, 90))}, 100, 2, 40, columns);
    EXPECT_EQ(columns.size(), 2u);
    columns.clear();
    LaneDrawing::waveColumns(Lane{{0, 800}, 0, 42}, {wave(0, {90})}, 100, 0, 4, columns);
    EXPECT_TRUE(columns.empty());
}

TEST(LaneDrawing, BlocksRunTwoPointsPastTheEdgesTheyCross)
{
    const Lane lane{{1000, 2000}, 100, 42};
    const std::vector<AudioTrack> tracks{vtrack(1, 1,
                                                {event(0, 500, 0, "A"),        // before the window: skipped
                                                 event(500, 1500, 0, "B"),     // starts before
                                                 event(1200, 1300, 0, "C"),    // inside
                                                 event(1900, 2600, 0, "D"),    // ends after
                                                 event(1400, 1400, 0, "E"),    // empty: one point wide
                                                 event(2001, 2100, 0, "F")})}; // after: skipped
    std::vector<QRectF> blocks;
    LaneDrawing::blocks(lane, tracks, blocks);
    EXPECT_EQ(blocks, (std::vector<QRectF>{QRectF(-2, 3, 52, 36), QRectF(20, 3, 10, 36), QRectF(90, 3, 12, 36),
                                           QRectF(40, 3, 1, 36)}));
}

TEST(LaneDrawing, BarsOfAnExpandedGroupSitOnTheBottomInsideTheLane)
{
    const Lane lane{{0, 1000}, 100, 30};
    const std::vector<AudioTrack> tracks{vtrack(1, 1, {event(-100, 300, 0, "A"), event(900, 1200, 0, "B")}),
                                         vtrack(2, 1, {event(200, 400, 0, "C")})};
    std::vector<QRectF> bars;
    LaneDrawing::bars(lane, tracks, bars);
    EXPECT_EQ(bars, (std::vector<QRectF>{QRectF(0, 25, 30, 2), QRectF(90, 25, 10, 2), QRectF(20, 25, 20, 2)}));
}

TEST(LaneDrawing, DamageMarksAreAtLeastTwoPointsWideAndNotClamped)
{
    const Lane lane{{0, 1000}, 100, 42};
    std::vector<QRectF> marks;
    LaneDrawing::damageMarks(lane, {{100, 101}, {-500, 200}, {950, 1500}, {1001, 1100}}, marks);
    EXPECT_EQ(marks, (std::vector<QRectF>{QRectF(10, 0, 2, 42), QRectF(-50, 0, 70, 42), QRectF(95, 0, 55, 42)}));
}

TEST(LaneDrawing, FaintWhenDimmedAndAWindowOfAtLeastOneSample)
{
    EXPECT_EQ(LaneDrawing::alpha(false), 1.0);
    EXPECT_NEAR(0.2 * LaneDrawing::alpha(true), 0.044, 1e-12);
    EXPECT_NEAR(0.55 * LaneDrawing::alpha(true), 0.121, 1e-12);
    EXPECT_NEAR(0.95 * LaneDrawing::alpha(true), 0.209, 1e-12);
    EXPECT_EQ(LaneDrawing::barOpacity(true), 0.11);
    EXPECT_EQ(LaneDrawing::barOpacity(false), 0.5);
    const Lane point{{500, 500}, 10, 42};
    EXPECT_EQ(point.span(), 1);
    EXPECT_EQ(point.x(500.5), 5);
}

} // namespace
} // namespace tapegrove

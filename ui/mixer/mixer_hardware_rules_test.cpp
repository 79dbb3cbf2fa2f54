#include "ui/mixer/mixer_hardware_rules.h"

#include "playback/mixer_fader_scale.h"
#include "testing/qt_printers.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace tapegrove {
namespace {

namespace Rules = MixerHardwareRules;

TEST(MixerHardwareRules, FaderTravelAndCapLine)
{
    struct Row {
        double height;
        double travel;
        double top;    // cap line at position 1
        double bottom; // cap line at position 0
    };
    const Row rows[] = {
        {300, 226, 24, 250},
        {125, 51, 24, 75},
        {75, 1, 24, 25}, // short controls keep one point of travel
        {20, 1, 24, 25},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.height);
        EXPECT_DOUBLE_EQ(Rules::faderTravel(row.height), row.travel);
        EXPECT_DOUBLE_EQ(Rules::capCentre(1.0, row.height), row.top);
        EXPECT_DOUBLE_EQ(Rules::capCentre(0.0, row.height), row.bottom);
    }
    EXPECT_DOUBLE_EQ(Rules::capCentre(0.9, 300), 24 + 226 * 0.1);
}

TEST(MixerHardwareRules, FaderClickGrabsTheCapWithin23Points)
{
    const double h = 300;
    const double line = Rules::capCentre(0.5, h); // 137
    struct Row {
        double y;
        double offset;
    };
    const Row rows[] = {{line, 0}, {line + 23, 23}, {line - 23, -23}, {line + 24, 0}, {line - 24, 0}, {line + 5, 5}};
    for (const Row& row : rows) {
        SCOPED_TRACE(row.y);
        const double offset = Rules::grabOffset(row.y, 0.5, h);
        EXPECT_DOUBLE_EQ(offset, row.offset);
        // A grabbed cap stays where it is; otherwise its line jumps to the click.
        const double moved = Rules::faderPosition(row.y, offset, h);
        EXPECT_NEAR(Rules::capCentre(moved, h), row.offset != 0 || row.y == line ? line : row.y, 1e-9);
    }
    EXPECT_DOUBLE_EQ(Rules::faderPosition(-100, 0, h), 1.0);
    EXPECT_DOUBLE_EQ(Rules::faderPosition(1000, 0, h), 0.0);
}

TEST(MixerHardwareRules, PanDragSweepsTheRangeIn180Points)
{
    struct Row {
        double initial;
        QPointF to; // from (0, 0)
        double position;
    };
    const Row rows[] = {
        {0.5, {90, 0}, 1.0},
        {0.5, {45, -45}, 1.0},
        {0.5, {200, 0}, 1.0},
        {0.5, {-90, 0}, 0.0},
        {0.5, {0, 90}, 0.0},
        {0.5, {18, 0}, 0.6},
        {0.2, {-10, 10}, 0.2 - 20.0 / 180},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.to.x());
        EXPECT_NEAR(Rules::panDrag(row.initial, {0, 0}, row.to), row.position, 1e-12);
    }
    EXPECT_DOUBLE_EQ(Rules::doubleClickPosition(MixerHardwareKind::Pan), 0.5);
    EXPECT_DOUBLE_EQ(Rules::doubleClickPosition(MixerHardwareKind::Fader), 0.9);
}

TEST(MixerHardwareRules, ValueTexts)
{
    struct Row {
        MixerHardwareKind kind;
        double position;
        const char* text;
    };
    const Row rows[] = {
        {MixerHardwareKind::Pan, 0.0, "L100"},
        {MixerHardwareKind::Pan, 1.0, "R100"},
        {MixerHardwareKind::Pan, 0.5, "C"},
        {MixerHardwareKind::Pan, 0.51, "R2"},
        {MixerHardwareKind::Pan, 0.49, "L2"},
        {MixerHardwareKind::Pan, 0.504, "R1"},
        {MixerHardwareKind::Pan, 0.5024, "C"},
        {MixerHardwareKind::Pan, std::numeric_limits<double>::quiet_NaN(), "L100"},
        {MixerHardwareKind::Fader, 0.9, "0.0 dB"},
        {MixerHardwareKind::Fader, 1.0, "+6.0 dB"},
        {MixerHardwareKind::Fader, 0.58, "-12.0 dB"},
        {MixerHardwareKind::Fader, 0.0, "\u2212\u221E dB"},
        {MixerHardwareKind::Fader, 0.007, "\u2212\u221E dB"},
        {MixerHardwareKind::Fader, 0.01, "-96.0 dB"},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.position);
        EXPECT_EQ(Rules::valueText(row.kind, row.position), QString::fromUtf8(row.text));
    }
}

TEST(MixerHardwareRules, PanHalvesRoundAwayFromZero)
{
    // Positions whose computed value lands exactly on a half (12.5, 37.5 …).
    int halves = 0;
    for (double p = 0.0; p <= 1.0; p += 1.0 / 4096) {
        const double n = (2.0 * p - 1.0) * 100.0;
        if (n - std::floor(n) != 0.5)
            continue;
        ++halves;
        const long long expected = n > 0 ? static_cast<long long>(std::ceil(n)) : static_cast<long long>(std::floor(n));
        const QString text = Rules::panText(p);
        EXPECT_EQ(text, expected < 0 ? QStringLiteral("L%1").arg(-expected) : QStringLiteral("R%1").arg(expected)) << p;
    }
    EXPECT_EQ(halves, 8);
}

TEST(MixerHardwareRules, FaderScaleTicksAndLabels)
{
    const auto wide = Rules::faderTicks(60);
    ASSERT_EQ(wide.size(), 34u);
    EXPECT_EQ(wide.front().decibels, -60);
    EXPECT_EQ(wide.back().decibels, 6);
    QStringList labels;
    int wideTicks = 0;
    for (const auto& tick : wide) {
        wideTicks += tick.wide ? 1 : 0;
        if (tick.label)
            labels.append(*tick.label);
        EXPECT_TRUE(!tick.label || tick.wide);
    }
    EXPECT_EQ(wideTicks, 11);
    EXPECT_EQ(labels, (QStringList{"-60", "-48", "-36", "-24", "-18", "-12", "-8", "-4", "0", "+4", "+6"}));

    labels.clear();
    for (const auto& tick : Rules::faderTicks(54)) {
        if (tick.label)
            labels.append(*tick.label);
    }
    EXPECT_EQ(labels, (QStringList{"-60", "-48", "-24", "-12", "0", "+6"}));
}

// +4 and +6 lie a thirtieth of the travel apart, -48 and -60 a twelfth: at
// short travels a label gives way to its heavier neighbour, its tick stays.
TEST(MixerHardwareRules, PrintedFaderLabelsNeverOverlap)
{
    const QStringList all{"-60", "-48", "-36", "-24", "-18", "-12", "-8", "-4", "0", "+4", "+6"};
    const struct {
        double width;
        double height;
        double labelHeight;
        QStringList labels;
    } rows[] = {
        // 326 points of travel: +4 lies 11 points below +6.
        {60, 400, 8, all},
        // 120 points: +4 lies 4 points below +6 and gives way.
        {60, 194, 8, {"-60", "-48", "-36", "-24", "-18", "-12", "-8", "-4", "0", "+6"}},
        {60, 194, 4, all},
        // A narrow fader's six labels fit at 120 points.
        {54, 194, 8, {"-60", "-48", "-24", "-12", "0", "+6"}},
        // 26 points: 0 dB first, then -60, then -12 the only one clear of both.
        {60, 100, 8, {"-60", "-12", "0"}},
        // 1 point: only 0 dB.
        {60, 60, 8, {"0"}},
    };
    for (const auto& row : rows) {
        const std::vector<Rules::FaderTick> printed = Rules::printedFaderTicks(row.width, row.height, row.labelHeight);
        ASSERT_EQ(printed.size(), Rules::faderTicks(row.width).size());
        QStringList labels;
        std::vector<double> places;
        for (std::size_t i = 0; i < printed.size(); ++i) {
            EXPECT_EQ(printed[i].decibels, Rules::faderTicks(row.width)[i].decibels);
            EXPECT_EQ(printed[i].wide, Rules::faderTicks(row.width)[i].wide);
            if (!printed[i].label)
                continue;
            labels.append(*printed[i].label);
            places.push_back(
                Rules::capCentre(MixerFaderScale::position(static_cast<float>(printed[i].decibels)), row.height));
        }
        EXPECT_EQ(labels, row.labels) << row.width << " x " << row.height;
        for (std::size_t i = 1; i < places.size(); ++i)
            EXPECT_GE(places[i - 1] - places[i], row.labelHeight)
                << row.height << " " << labels[static_cast<int>(i)].toStdString();
    }
}

// A label ends a point short of its tick (10 points left of the middle) and
// on a narrow fader reaches into the room the strip leaves beside the face.
TEST(MixerHardwareRules, FaderLabelBoxesHoldTheirText)
{
    const struct {
        double width;
        double textWidth;
        double room;
        QRectF box;
    } rows[] = {
        // A wide fader's labels fit on the face.
        {70, 12.6, 3, {0, 96, 24, 10}},
        {70, 4.2, 3, {0, 96, 24, 10}},
        // The narrowest strip's fader (43 points): "-12" runs 2.1 points past
        // the face's left edge, a short label stays on it.
        {43, 12.6, 3, {-2.1, 96, 12.6, 10}},
        {43, 8.4, 3, {0, 96, 10.5, 10}},
        // Never further left than the room.
        {43, 16.8, 3, {-3, 96, 13.5, 10}},
        {43, 12.6, 0, {0, 96, 10.5, 10}},
    };
    for (const auto& row : rows) {
        const QRectF box = Rules::faderLabelBox(row.width, 100, row.textWidth, row.room);
        EXPECT_NEAR(box.x(), row.box.x(), 1e-9) << row.width << " " << row.textWidth << " " << row.room;
        EXPECT_NEAR(box.width(), row.box.width(), 1e-9) << row.width << " " << row.textWidth << " " << row.room;
        EXPECT_EQ(box.y(), row.box.y());
        EXPECT_EQ(box.height(), row.box.height());
    }
}

TEST(MixerHardwareRules, KnobAngles)
{
    EXPECT_DOUBLE_EQ(Rules::panPointerAngle(0), -225);
    EXPECT_DOUBLE_EQ(Rules::panPointerAngle(0.5), -90);
    EXPECT_DOUBLE_EQ(Rules::panPointerAngle(1), 45);
    EXPECT_DOUBLE_EQ(Rules::panMarkAngle(-4), -210);
    EXPECT_DOUBLE_EQ(Rules::panMarkAngle(0), -90);
    EXPECT_DOUBLE_EQ(Rules::panMarkAngle(4), 30);
}

} // namespace
} // namespace tapegrove

#include "ui/mixer/mixer_meter.h"
#include "ui/mixer/mixer_clip_indicator.h"
#include "ui/mixer/mixer_meter_rules.h"

#include "playback/mixer_meter_reading.h"
#include "testing/qt_printers.h"
#include "ui/mixer/console_palette.h"

#include <QAccessible>
#include <QImage>
#include <QTest>

#include <gtest/gtest.h>

#include <limits>

namespace tapegrove {
namespace {

TEST(MixerMeterRules, LevelsAndTexts)
{
    const float nan = std::numeric_limits<float>::quiet_NaN();
    struct Row {
        float amplitude;
        double level;
        const char* text;
    };
    const Row rows[] = {
        {0.0f, 0.0, "\u2212\u221E dB"}, {-0.5f, 0.0, "\u2212\u221E dB"}, {nan, 0.0, "\u2212\u221E dB"},
        {0.001f, 0.0, "-60.0 dB"},      {0.0001f, 0.0, "-80.0 dB"},      {0.01f, 1.0 / 3, "-40.0 dB"},
        {1.0f, 1.0, "0.0 dB"},          {1.5f, 1.0, "3.5 dB"},           {0.2427f, 0.7950, "-12.3 dB"},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.amplitude);
        EXPECT_NEAR(MixerMeterRules::level(row.amplitude), row.level, 1e-4);
        EXPECT_EQ(MixerMeterRules::valueText(row.amplitude), QString::fromUtf8(row.text));
    }
    EXPECT_NEAR(MixerMeterRules::barHeight(90, 0.01f), 30, 1e-4);
    EXPECT_DOUBLE_EQ(MixerMeterRules::heldLineLift(90, 0.001f), 0);
    EXPECT_DOUBLE_EQ(MixerMeterRules::heldLineLift(90, 1.0f), 88); // its top edge touches the top
}

// The colour of the meter's pixel `lift` rows above its bottom edge, mid-width.
QColor pixelAbove(MixerMeter& meter, int lift)
{
    const QImage picture = meter.grab().toImage();
    return picture.pixelColor(picture.width() / 2, picture.height() - 1 - lift);
}

TEST(MixerMeter, DrawsTheReadingAndRepaintsOnlyWhenItMoves)
{
    MixerMeterReading reading;
    MixerMeter meter(reading);
    meter.resize(12, 90);
    meter.show();
    QTest::qWait(5);
    EXPECT_EQ(meter.accessibleName(), QStringLiteral("Medidor de pico"));
    QAccessibleInterface* face = QAccessible::queryAccessibleInterface(&meter);
    ASSERT_NE(face, nullptr);
    EXPECT_EQ(face->text(QAccessible::Value), QString::fromUtf8("\u2212\u221E dB"));

    reading.update(1.0f, 0.2);
    EXPECT_EQ(face->text(QAccessible::Value), QStringLiteral("0.0 dB"));
    // The bar glides to its level in 35 ms.
    EXPECT_NE(pixelAbove(meter, 40).rgb(), meterInk().rgb());
    // (Waiting for the colour, not a time: a loaded machine may run the glide late.)
    // The held line, clipped, ends at the top.
    EXPECT_TRUE(QTest::qWaitFor([&] { return pixelAbove(meter, 89).rgb() == consoleRed().rgb(); }, 5000));
    EXPECT_EQ(pixelAbove(meter, 40).rgb(), meterInk().rgb());
    QTest::qWait(5);
    const int paints = meter.paints();
    // A change smaller than a pixel is not repainted.
    reading.update(0.9999f, 0.001);
    QTest::qWait(5);
    EXPECT_EQ(meter.paints(), paints);
    // Two seconds later the lamp is out, the bar down and the held line blue.
    for (int i = 0; i < 20; ++i)
        reading.update(0.0f, 0.2);
    EXPECT_FALSE(reading.clipped());
    EXPECT_TRUE(QTest::qWaitFor([&] { return pixelAbove(meter, 40).rgb() != meterInk().rgb(); }, 5000));
    QTest::qWait(5);
    EXPECT_GT(meter.paints(), paints);
}

TEST(MixerClipIndicator, LightsWhileTheReadingClips)
{
    MixerMeterReading reading;
    MixerClipIndicator lamp(reading);
    EXPECT_EQ(lamp.text(), QStringLiteral("CLIP"));
    EXPECT_FALSE(lamp.lit());
    EXPECT_EQ(lamp.palette().color(QPalette::WindowText), meterInk(0.25f));
    reading.update(1.2f, 0.01);
    EXPECT_TRUE(lamp.lit());
    EXPECT_EQ(lamp.palette().color(QPalette::WindowText), consoleRed());
    reading.update(0.0f, 0.2);
    EXPECT_TRUE(lamp.lit());
    for (int i = 0; i < 5; ++i)
        reading.update(0.0f, 0.2);
    EXPECT_FALSE(lamp.lit());
    EXPECT_EQ(lamp.palette().color(QPalette::WindowText), meterInk(0.25f));
}

} // namespace
} // namespace tapegrove

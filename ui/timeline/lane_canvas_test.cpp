#include "ui/timeline/lane_canvas.h"

#include "testing/song_values.h"

#include <QImage>
#include <QTest>

#include <gtest/gtest.h>

namespace tapegrove {
namespace {

using testkit::event;
using testkit::vtrack;

// A lane over white: 100 points for samples 0 to 1000, one V-Track playing
// all of it at full scale, samples 500 to 600 damaged.
struct LaneCanvasTest : ::testing::Test {
    LaneCanvasTest()
    {
        QPalette white = card.palette();
        white.setColor(QPalette::Window, Qt::white);
        card.setPalette(white);
        card.setAutoFillBackground(true);
        card.resize(100, 42);
        canvas->setGeometry(0, 0, 100, 42);
        canvas->setTracks({vtrack(1, 1, {event(0, 1000, 0, "T")})}, false, {vtrack(1, 1, {event(0, 1000, 0, "T")})});
        canvas->setWaves({TrackWave{0, std::vector<std::uint8_t>(100, 255)}});
        canvas->setDamage({{500, 600}});
        canvas->setLook(Qt::blue, false);
        canvas->setWindow({0, 1000}, 10);
        card.show();
    }

    QColor at(int x, int y) { return card.grab().toImage().pixelColor(x, y); }

    QWidget card;
    LaneCanvas* canvas = new LaneCanvas(&card);
};

TEST_F(LaneCanvasTest, DrawsTheWaveOverTheBlockAndDamageOverBoth)
{
    const QColor wave = at(20, 21);
    EXPECT_LT(wave.red(), 30);
    EXPECT_GT(wave.blue(), 240);
    // Between the block's edge and the wave's reach only the faint block.
    const QColor block = at(20, 4);
    EXPECT_GT(block.red(), 150);
    EXPECT_GT(block.blue(), 240);
    // Damage is red over everything.
    const QColor lost = at(55, 21);
    EXPECT_GT(lost.red(), 180);
    EXPECT_LT(lost.blue(), 120);
}

TEST_F(LaneCanvasTest, DimmingFadesAllButTheDamage)
{
    canvas->setLook(Qt::blue, true);
    const QColor wave = at(20, 21);
    EXPECT_GT(wave.red(), 180);
    EXPECT_LT(at(55, 21).blue(), 120);
}

TEST_F(LaneCanvasTest, OutlineModeDrawsOnlyTheBars)
{
    canvas->setTracks({}, true, {vtrack(1, 1, {event(0, 500, 0, "T")})});
    EXPECT_EQ(at(20, 21), QColor(Qt::white));
    EXPECT_EQ(at(55, 21), QColor(Qt::white)); // no damage marks either
    const QColor bar = at(20, 38);
    EXPECT_LT(bar.red(), 160);
    EXPECT_EQ(at(70, 38), QColor(Qt::white));
}

TEST_F(LaneCanvasTest, AVTrackWithoutAWaveYetShowsItsBlock)
{
    canvas->setWaves({});
    const QColor block = at(20, 21);
    EXPECT_GT(block.red(), 150);
    EXPECT_GT(block.blue(), 240);
}

} // namespace
} // namespace tapegrove

#include "ui/transport_view.h"

#include "model/window_handlers.h"
#include "ui/lcd_display.h"
#include "ui/widget_test_support.h"

#include <QToolButton>

namespace tapegrove {
namespace {

using testkit::WindowFixture;

TEST_F(WindowFixture, TransportFollowsThePlayersInPlace)
{
    WindowHandlers handlers(*model);
    TransportView view(*model, ShellFeatures::all());
    LcdDisplay* lcd = view.lcd();
    EXPECT_FALSE(view.playButton()->isEnabled());
    EXPECT_FALSE(view.stopButton()->isEnabled());
    EXPECT_EQ(lcd->clock(), QStringLiteral("00h00m00s00"));
    EXPECT_EQ(lcd->tempo(), QStringLiteral("--- BPM"));
    EXPECT_EQ(lcd->signature(), QStringLiteral("-/-"));
    EXPECT_EQ(lcd->title(), QStringLiteral("VS-1680"));

    listTwoSongs();
    EXPECT_TRUE(view.playButton()->isEnabled());
    EXPECT_EQ(lcd->title(), QStringLiteral("PRIMEIRA"));

    // Play previews what is selected; the LCD follows the render and the playhead.
    view.playButton()->click();
    ASSERT_EQ(model.player->requests.size(), 1);
    EXPECT_FALSE(view.playButton()->isEnabled());
    EXPECT_EQ(lcd->title(), QStringLiteral("PREPARANDO…"));
    model.player->startPlaying(30);
    model.player->movePosition(61.5);
    EXPECT_TRUE(view.playButton()->isEnabled());
    EXPECT_TRUE(view.stopButton()->isEnabled());
    EXPECT_EQ(lcd->clock(), QStringLiteral("00h01m01s50"));
    EXPECT_EQ(lcd->title(), model.player->title().toUpper());

    view.stopButton()->click();
    EXPECT_GE(model.player->stopCount, 1);
    EXPECT_FALSE(view.stopButton()->isEnabled());

    // In the mixer tab, before the mixer is ready, stop waits and the LCD says so.
    testkit::internals(*model).mixerWiring().setMixerCue(12.5);
    model->setMainTab(TapegroveModel::MainTab::Mixer);
    EXPECT_EQ(lcd->title(), QStringLiteral("MIX EM TEMPO REAL"));
    EXPECT_EQ(lcd->clock(), QStringLiteral("00h00m12s50"));
    EXPECT_FALSE(view.stopButton()->isEnabled());
    view.playButton()->click();
    EXPECT_TRUE(model.mixer->hasPendingPreparation());
    EXPECT_FALSE(view.playButton()->isEnabled());
    model.mixer->completePreparation();
    EXPECT_TRUE(view.playButton()->isEnabled());
    EXPECT_TRUE(view.stopButton()->isEnabled());
}

TEST_F(WindowFixture, LcdKeepsItsSizeForALongTitle)
{
    LcdDisplay lcd;
    lcd.setContent(QStringLiteral("00h00m00s00"), QStringLiteral("120 BPM"), QStringLiteral("4/4"),
                   QStringLiteral("VS-1680"));
    const QSize size = lcd.sizeHint();
    lcd.setContent(QStringLiteral("00h00m00s00"), QStringLiteral("120 BPM"), QStringLiteral("4/4"),
                   QString(200, QLatin1Char('W')));
    EXPECT_EQ(lcd.sizeHint(), size) << "a long title is cut, not widened";
    lcd.setContent(QStringLiteral("100h00m00s00"), QStringLiteral("120 BPM"), QStringLiteral("4/4"),
                   QStringLiteral("VS-1680"));
    EXPECT_GT(lcd.sizeHint().width(), size.width());
}

} // namespace
} // namespace tapegrove

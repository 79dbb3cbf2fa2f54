/*
 * Tests MixerTransportRules with tables, and a MixerTransportBar built on a fake model. The bar
 * tests click its buttons and watch the clock, the play button and the zoom signal follow the fake
 * model and its fake mixer. The fake mixer finishes a preparation only when told to.
 */
#include "ui/mixer/mixer_transport_bar.h"
#include "ui/mixer/mixer_transport_rules.h"

#include "testing/fake_services.h"
#include "testing/model_internals.h"
#include "testing/model_songs.h"
#include "testing/user_folders.h"

#include <QLabel>
#include <QSignalSpy>
#include <QSlider>
#include <QTest>
#include <QToolButton>

#include <gtest/gtest.h>

namespace tapegrove {
namespace {

using testkit::event;
using testkit::song;
using testkit::vtrack;

TEST(MixerTransportRules, PlayButtonAndClock)
{
    MusicProject supported = song(QStringLiteral("a"), {});
    MusicProject unsupported = supported;
    // A copy that differs only in mode; the rows expect this copy to disable play.
    unsupported.mode = 3;
    struct Row {
        bool playing;
        bool ready;
        bool busy;
        const MusicProject* project;
        const char* title;
        const char* symbol;
        bool enabled;
        const char* clock;
    };
    // With position 65.5 and cue 7.25, the clock reads 00h01m05s50 only when ready and 00h00m07s25
    // otherwise. In every row, 3723.5 seconds gives the length 01h02m03s50.
    const Row rows[] = {
        {false, false, false, &supported, "Tocar mix", "play.fill", true, "00h00m07s25"},
        {true, true, false, &supported, "Pausar", "pause.fill", true, "00h01m05s50"},
        {false, true, true, &supported, "Tocar mix", "play.fill", false, "00h01m05s50"},
        {false, false, false, &unsupported, "Tocar mix", "play.fill", false, "00h00m07s25"},
        {false, false, false, nullptr, "Tocar mix", "play.fill", false, "00h00m07s25"},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.title);
        const auto view =
            MixerTransportRules::transport(row.playing, row.ready, 65.5, 7.25, row.busy, row.project, 3723.5);
        EXPECT_EQ(view.playTitle, QString::fromUtf8(row.title));
        EXPECT_EQ(view.playSymbol, QString::fromUtf8(row.symbol));
        EXPECT_EQ(view.playEnabled, row.enabled);
        EXPECT_EQ(view.clock, QString::fromUtf8(row.clock));
        EXPECT_EQ(view.length, QStringLiteral("/ 01h02m03s50"));
    }
}

TEST(MixerTransportRules, ZoomStaysWithinZeroToFive)
{
    // A zoom outside 0-5 lands on an end step; 2.5 is half of 500 steps.
    EXPECT_EQ(MixerTransportRules::zoomStep(-1), 0);
    EXPECT_EQ(MixerTransportRules::zoomStep(9), 500);
    EXPECT_EQ(MixerTransportRules::zoomStep(2.5), 250);
    EXPECT_DOUBLE_EQ(MixerTransportRules::zoomOfStep(500), 5.0);
    EXPECT_DOUBLE_EQ(MixerTransportRules::zoomOfStep(900), 5.0);
    EXPECT_DOUBLE_EQ(MixerTransportRules::zoomOfStep(100), 1.0);
}

struct TransportBarTest : ::testing::Test {
    TransportBarTest()
    {
        // Selects the one-track song, puts the model on the mixer tab and activates the mixer
        // transport. The 10-second total gives the caption "/ 00h00m10s00".
        MusicProject project = song(QStringLiteral("s"), {vtrack(1, 1, {event(0, 441000, 0, "T1")})});
        testkit::listAndSelect(*model, {project}, project.id);
        model->setMainTab(TapegroveModel::MainTab::Mixer);
        model->activateMixerTransport();
        bar.setTotal(10);
        bar.show();
    }

    testkit::UserFolders folders;
    testkit::FakeModel model;
    MixerTransportBar bar{*model};
};

TEST_F(TransportBarTest, ClockFollowsTheCueThenTheMixer)
{
    EXPECT_EQ(bar.clock()->text(), QStringLiteral("00h00m00s00"));
    EXPECT_EQ(bar.length()->text(), QStringLiteral("/ 00h00m10s00"));
    model->mixerSeek(4.5);
    EXPECT_EQ(bar.clock()->text(), QStringLiteral("00h00m04s50"));
    QTest::mouseClick(bar.rewindButton(), Qt::LeftButton);
    EXPECT_EQ(model->mixerCue(), 0.0);
    EXPECT_EQ(bar.clock()->text(), QStringLiteral("00h00m00s00"));
    EXPECT_EQ(bar.rewindButton()->toolTip(), QStringLiteral("Voltar ao início do mix"));
    EXPECT_EQ(bar.stopButton()->toolTip(), QStringLiteral("Parar"));

    // Play prepares the mixer and plays once prepared.
    EXPECT_EQ(bar.playButton()->text(), QStringLiteral("Tocar mix"));
    // Play on an unprepared mixer starts a preparation. While it is pending the model is busy, so
    // play is disabled but stop and rewind stay enabled. Completing the preparation starts
    // playback.
    QTest::mouseClick(bar.playButton(), Qt::LeftButton);
    EXPECT_TRUE(model.mixer->hasPendingPreparation());
    EXPECT_FALSE(bar.playButton()->isEnabled()); // busy while preparing
    EXPECT_TRUE(bar.stopButton()->isEnabled());
    EXPECT_TRUE(bar.rewindButton()->isEnabled());
    model.mixer->completePreparation();
    EXPECT_TRUE(model.mixer->playing());
    EXPECT_EQ(bar.playButton()->text(), QStringLiteral("Pausar"));
    model.mixer->movePosition(2.25);
    EXPECT_EQ(bar.clock()->text(), QStringLiteral("00h00m02s25"));
    QTest::mouseClick(bar.playButton(), Qt::LeftButton);
    EXPECT_FALSE(model.mixer->playing());
    EXPECT_EQ(bar.playButton()->text(), QStringLiteral("Tocar mix"));
    // Stop brings the clock back to zero.
    QTest::mouseClick(bar.stopButton(), Qt::LeftButton);
    EXPECT_EQ(bar.clock()->text(), QStringLiteral("00h00m00s00"));
}

TEST_F(TransportBarTest, ZoomIsShownAndReported)
{
    EXPECT_EQ(bar.zoomSlider()->accessibleName(), QStringLiteral("Zoom da timeline do mixer"));
    QSignalSpy moved(&bar, &MixerTransportBar::zoomMoved);
    // setZoom moves the slider without emitting zoomMoved.
    bar.setZoom(2);
    EXPECT_EQ(moved.count(), 0);
    EXPECT_DOUBLE_EQ(bar.zoom(), 2.0);
    // QSlider holds the value at its maximum of 500, so exactly one move, zoom 5.0, is reported.
    bar.zoomSlider()->setValue(bar.zoomSlider()->maximum() + 50);
    ASSERT_EQ(moved.count(), 1);
    EXPECT_DOUBLE_EQ(moved[0][0].toDouble(), 5.0);
}

} // namespace
} // namespace tapegrove

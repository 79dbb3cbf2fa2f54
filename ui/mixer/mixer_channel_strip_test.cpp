/*
 * Drives real channel strips against a fake model and fake mixer engine with simulated mouse and
 * key input. Each test then checks what the model stored and which calls reached the engine. The
 * fixture selects a song with V-Tracks on tracks 1 and 7 and shows strips for channels 1, 2 and 7.
 * It clears the engine's call log first, so each test sees only its own calls. makeReady readies
 * the mixer for tests that need previews to reach it.
 */
#include "ui/mixer/mixer_channel_strip.h"

#include "model/group_colors.h"
#include "playback/mixer_fader_scale.h"
#include "testing/fake_services.h"
#include "testing/model_internals.h"
#include "testing/model_songs.h"
#include "testing/user_folders.h"
#include "ui/mixer/console_plate.h"
#include "ui/mixer/hardware_key.h"
#include "ui/mixer/mixer_fader.h"
#include "ui/mixer/mixer_hardware.h"
#include "ui/mixer/vtrack_selector.h"

#include <QMenu>
#include <QTest>

#include <gtest/gtest.h>

namespace tapegrove {
namespace {

using testkit::event;
using testkit::song;
using testkit::vtrack;

namespace Rules = MixerHardwareRules;

struct StripTest : ::testing::Test {
    StripTest()
    {
        // Track 1 holds V1 and V2, track 7 holds V1, and track 2 holds nothing, so the second
        // strip starts disabled.
        MusicProject project = song(
            QStringLiteral("s"), {vtrack(1, 1, {event(0, 441000, 0, "T1")}), vtrack(1, 2, {event(0, 441000, 0, "T2")}),
                                  vtrack(7, 1, {event(0, 441000, 0, "T3")})});
        testkit::listAndSelect(*model, {project}, project.id);
        for (MixerChannelStrip* strip : {&first, &second, &seventh}) {
            // A real size gives the fader and knob geometry for capOf and the mouse positions.
            strip->resize(60, 620);
            strip->show();
        }
        // Selecting the song may already have called the engine; an empty log is each test's
        // baseline.
        model.mixer->calls.clear();
    }

    const MixerChannel& stored(int index) const
    {
        // at throws while song s has no stored settings, so tests that may store nothing check
        // storedAny instead.
        return model->mixerStates().at(QStringLiteral("s")).channels[static_cast<std::size_t>(index)];
    }
    // False until the first edit stores song s's settings.
    bool storedAny() const { return model->mixerStates().count(QStringLiteral("s")) > 0; }
    void makeReady()
    {
        model->prepareMixer(false);
        model.mixer->completePreparation();
        ASSERT_TRUE(model.mixer->ready());
        model.mixer->calls.clear();
    }
    // A press and release come before the double click, so the widget sees the full sequence a
    // real double click delivers.
    static void doubleClick(QWidget* widget, QPoint at)
    {
        QTest::mousePress(widget, Qt::LeftButton, {}, at);
        QTest::mouseRelease(widget, Qt::LeftButton, {}, at);
        QTest::mouseDClick(widget, Qt::LeftButton, {}, at);
        QTest::mouseRelease(widget, Qt::LeftButton, {}, at);
    }
    // The point over the cap's centre at the control's current position, so a press there grabs
    // the cap.
    static QPoint capOf(const VSHardwareControl& control)
    {
        return QPoint(control.width() / 2, static_cast<int>(Rules::capCentre(control.position(), control.height())));
    }

    testkit::UserFolders folders;
    testkit::FakeModel model;
    MixerChannelStrip first{*model, 0};
    MixerChannelStrip second{*model, 1};
    MixerChannelStrip seventh{*model, 6};
};

TEST_F(StripTest, ShowsItsChannel)
{
    EXPECT_EQ(seventh.meterNumber()->text(), QStringLiteral("07"));
    EXPECT_EQ(seventh.numberPlate()->text(), QStringLiteral("7"));
    EXPECT_EQ(seventh.objectName(), QStringLiteral("mixer-channel-7"));
    EXPECT_EQ(seventh.accessibleName(), QStringLiteral("Canal 7"));
    EXPECT_EQ(seventh.panBand()->text(), QString());
    EXPECT_EQ(seventh.trackBand()->text(), QString());
    EXPECT_EQ(first.panBand()->text(), QStringLiteral("PAN"));
    EXPECT_EQ(first.trackBand()->text(), QStringLiteral("TRACK"));
    EXPECT_EQ(first.selector()->label(), QStringLiteral("V01"));
    // The V-Track's automatic group names it.
    EXPECT_EQ(first.namePlate()->text(), QString::fromUtf8("Pista 1 · V-Track 1"));
    EXPECT_EQ(first.namePlate()->toolTip(), first.namePlate()->text());
    // A V-Track in an automatic group shows that group's colour on the number plate's bar.
    EXPECT_EQ(first.numberPlate()->bar(), QColor::fromRgb(groupColor(model->group("1-1")->colorIndex).rgb));
    EXPECT_EQ(first.panKnob()->accessibleName(), QStringLiteral("Pan do canal 1"));
    EXPECT_EQ(first.fader()->accessibleName(), QStringLiteral("Fader do canal 1"));
    EXPECT_EQ(first.muteKey()->accessibleName(), QStringLiteral("Mute, canal 1"));
    EXPECT_EQ(first.soloKey()->accessibleDescription(), QStringLiteral("Inativo"));
    EXPECT_TRUE(first.isEnabled());

    // Channel 2 has no tracks: disabled, but its plate and selector still say so.
    EXPECT_FALSE(second.isEnabled());
    EXPECT_EQ(second.selector()->label(), QString::fromUtf8("\u2014"));
    EXPECT_EQ(second.namePlate()->text(), QStringLiteral("Pista 2"));
    EXPECT_EQ(second.numberPlate()->bar(), second.palette().color(QPalette::PlaceholderText));
}

TEST_F(StripTest, KeysAndMenuCommitThroughTheModel)
{
    // The click goes through edit, and the key lights only after refresh reads the stored mute
    // back.
    QTest::mouseClick(first.muteKey(), Qt::LeftButton);
    EXPECT_TRUE(stored(0).mute);
    EXPECT_TRUE(first.muteKey()->active());
    EXPECT_EQ(first.muteKey()->accessibleDescription(), QStringLiteral("Ativo"));
    QTest::mouseClick(first.muteKey(), Qt::LeftButton);
    EXPECT_FALSE(stored(0).mute);
    QTest::mouseClick(seventh.soloKey(), Qt::LeftButton);
    EXPECT_TRUE(stored(6).solo);
    EXPECT_TRUE(seventh.soloKey()->active());

    // Fills the menu without opening it, so its actions can be triggered directly.
    first.selector()->fillMenu();
    const QList<QAction*> items = first.selector()->menu()->actions();
    ASSERT_EQ(items.size(), 2);
    EXPECT_EQ(items[0]->text(), QStringLiteral("V1"));
    EXPECT_TRUE(items[0]->isChecked());
    EXPECT_FALSE(items[1]->isChecked());
    items[1]->trigger();
    EXPECT_EQ(stored(0).vtrack, 2);
    EXPECT_EQ(first.selector()->label(), QStringLiteral("V02"));
    EXPECT_TRUE(model.mixer->calls.isEmpty()); // nothing reaches an engine that is not ready
}

TEST_F(StripTest, FaderOnAMixerThatIsNotReadyStoresOnlyOnRelease)
{
    MixerFader& fader = *first.fader();
    const QPoint grab = capOf(fader);
    // Pressing on the cap and moving down does nothing visible yet; with the mixer not ready,
    // nothing is stored or sent before release.
    QTest::mousePress(&fader, Qt::LeftButton, {}, grab);
    QTest::mouseMove(&fader, grab + QPoint(0, 60));
    QTest::mouseMove(&fader, grab + QPoint(0, 80));
    EXPECT_FALSE(storedAny());
    EXPECT_TRUE(model.mixer->calls.isEmpty());
    QTest::mouseRelease(&fader, Qt::LeftButton, {}, grab + QPoint(0, 80));
    ASSERT_TRUE(storedAny());
    ASSERT_TRUE(stored(0).decibels);
    // 80 points below the starting cap position gives a level below −1 dB.
    EXPECT_LT(*stored(0).decibels, -1.0f);
    // The stored level is exactly the fader scale's value at the released position.
    EXPECT_EQ(stored(0).decibels, MixerFaderScale::decibels(fader.position()));
    EXPECT_TRUE(model.mixer->calls.isEmpty());
}

TEST_F(StripTest, FaderOnAReadyMixerIsHeardWhileDragged)
{
    makeReady();
    MixerFader& fader = *seventh.fader();
    const QPoint grab = capOf(fader);
    QTest::mousePress(&fader, Qt::LeftButton, {}, grab);
    QTest::mouseMove(&fader, grab + QPoint(0, 100));
    const std::optional<float> heard = model.mixer->state().channels[6].decibels;
    ASSERT_TRUE(heard);
    EXPECT_LT(*heard, -3.0f);
    // Previews reach the engine as setState calls while the drag is under way, and nothing is
    // stored yet.
    EXPECT_GE(model.mixer->calls.count(QStringLiteral("setState")), 2);
    EXPECT_FALSE(storedAny());

    // A model change during the drag does not move the cap.
    const double dragged = fader.position();
    // The edit refreshes every strip mid-drag; the fader must keep the user's position.
    model->editMixerChannel(6, [](MixerChannel& channel) { channel.mute = true; });
    EXPECT_DOUBLE_EQ(fader.position(), dragged);
    QTest::mouseRelease(&fader, Qt::LeftButton, {}, grab + QPoint(0, 100));
    // The release stores the dragged level and keeps the mute edited during the drag.
    EXPECT_EQ(stored(6).decibels, MixerFaderScale::decibels(dragged));
    EXPECT_TRUE(stored(6).mute);
}

TEST_F(StripTest, PanDoubleClickCentresAndClearsASceneMark)
{
    MixScene scene;
    scene.index = 2;
    scene.vtracks.fill(1);
    // Gives song s a scene with index 2; recalling it below sets the current state's scene mark to
    // 2.
    testkit::internals(*model).selectedSong().setScenes({scene});
    model->editMixerChannel(0, [](MixerChannel& channel) { channel.pan = -0.6f; });
    makeReady();
    model->mixerScene(scene);
    ASSERT_EQ(model->currentMixerState().scene, 2);
    EXPECT_EQ(first.panKnob()->valueText(), QStringLiteral("L60"));

    // The double click centres and stores the pan. That stored edit also clears the scene mark and
    // the active scene.
    doubleClick(first.panKnob(), QPoint(30, 30));
    EXPECT_FLOAT_EQ(stored(0).pan, 0.0f);
    EXPECT_EQ(first.panKnob()->valueText(), QStringLiteral("C"));
    EXPECT_FALSE(model->currentMixerState().scene);
    EXPECT_FALSE(model->activeScene());
}

TEST_F(StripTest, BusyDisablesEveryControl)
{
    // Busy refreshes the strip to disabled. None of the clicks, drags or key presses below may
    // store anything.
    testkit::internals(*model).jobStatus().setBusy(true);
    EXPECT_FALSE(first.isEnabled());
    QTest::mouseClick(first.muteKey(), Qt::LeftButton);
    QTest::mouseClick(first.soloKey(), Qt::LeftButton);
    doubleClick(first.panKnob(), QPoint(30, 30));
    doubleClick(first.fader(), QPoint(30, 30));
    QTest::keyClick(first.fader(), Qt::Key_Up);
    EXPECT_FALSE(storedAny());
    // Clearing busy refreshes the strip back to enabled, since channel 1 still has tracks.
    testkit::internals(*model).jobStatus().setBusy(false);
    EXPECT_TRUE(first.isEnabled());
}

} // namespace
} // namespace tapegrove

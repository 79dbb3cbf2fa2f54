/*
 * Checks the mixer tab at two levels: the pure MixerTabRules functions, driven by tables of inputs
 * and expected outputs, and a live MixerTab built on a fake model inside a shown QStackedWidget.
 * The widget tests switch the stack's current page with enter() and leave() to show and hide the
 * tab. They click its buttons, ruler, knob and fader with QTest, then read the results back from
 * the fake model, its fake mixer and the tab's child widgets. Size checks resize the stack and
 * wait briefly so layouts settle before widths and heights are read. A last fixture runs the
 * inspector rule through the whole main window.
 */
#include "ui/mixer/mixer_tab.h"
#include "ui/mixer/mixer_tab_rules.h"

#include "testing/fake_services.h"
#include "testing/model_internals.h"
#include "testing/model_songs.h"
#include "testing/user_folders.h"
#include "ui/mixer/hardware_key.h"
#include "ui/mixer/mixer_channel_strip.h"
#include "ui/mixer/mixer_console.h"
#include "ui/mixer/mixer_fader.h"
#include "ui/mixer/mixer_hardware.h"
#include "ui/mixer/mixer_hardware_rules.h"
#include "ui/mixer/mixer_master_strip.h"
#include "ui/mixer/mixer_meter.h"
#include "ui/mixer/mixer_transport_bar.h"
#include "ui/mixer/scene_button.h"
#include "ui/recorder_clock.h"
#include "ui/song_detail.h"
#include "ui/timeline/ruler_view.h"
#include "ui/widget_test_support.h"

#include <QLabel>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QSlider>
#include <QStackedWidget>
#include <QTest>

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>

namespace tapegrove {
namespace {

using testkit::event;
using testkit::song;
using testkit::vtrack;

TEST(MixerTabRules, StripWidthsWindowAndScroll)
{
    struct Width {
        double console;
        double strip;
    };
    // The expected widths agree with the console, less the 76-point master, shared among sixteen
    // strips and floored at 49: (1036 − 76) / 16 = 60, (1200 − 76) / 16 = 70.25 and (860 − 76) /
    // 16 = 49, while 700 and 0 stay at 49.
    for (const Width& row : {Width{1036, 60}, Width{1200, 70.25}, Width{860, 49}, Width{700, 49}, Width{0, 49}})
        EXPECT_DOUBLE_EQ(MixerTabRules::stripWidth(row.console), row.strip) << row.console;

    // This is 32 seconds at 44100 samples. The rows agree with a window total / 2^zoom long that
    // starts at scroll times the leftover length: zoom 5 gives 44100 samples, and zoom 1 at scroll
    // 0.5 gives the middle half.
    const double total = 32 * 44100;
    // At zoom 0 the window spans the whole song, so the scroll of 0.7 has no effect.
    EXPECT_EQ(MixerTabRules::window(total, 0, 0.7), (TimelineWindow{0, total}));
    EXPECT_EQ(MixerTabRules::window(total, 5, 0), (TimelineWindow{0, 44100}));
    EXPECT_EQ(MixerTabRules::window(total, 5, 1), (TimelineWindow{total - 44100, total}));
    EXPECT_EQ(MixerTabRules::window(total, 1, 0.5), (TimelineWindow{total / 4, total * 3 / 4}));
    // Zoom 9 and scroll 2 are held to 5 and 1, which gives the same window as the row for zoom 5
    // at scroll 1.
    EXPECT_EQ(MixerTabRules::window(total, 9, 2), (TimelineWindow{total - 44100, total}));
    EXPECT_FALSE(MixerTabRules::showsScroll(0));
    // The slider appears somewhere between zoom 0.01 and 0.02, so a barely moved zoom does not
    // show it.
    EXPECT_FALSE(MixerTabRules::showsScroll(0.01));
    EXPECT_TRUE(MixerTabRules::showsScroll(0.02));
    // NaN zoom and NaN scroll both count as 0, so the window is the whole song.
    EXPECT_EQ(MixerTabRules::window(total, std::nan(""), std::nan("")), (TimelineWindow{0, total}));
}

// 390 points below the meter window give a fader 120 points of travel.
TEST(MixerTabRules, ConsoleKeepsTheFadersTravelAndScrollsWhenShort)
{
    using G = MixerTabRules::ConsoleGeometry;
    // The numbers follow from the constants. 122 + 190 + 6 + 194 = 512 keeps the full meter
    // window, and each point below that takes one point from it, so 500 gives 110. 80 + 390 = 470
    // is the shortest strip; anything lower scrolls.
    const struct {
        double width;
        double height;
        G geometry;
    } rows[] = {
        {1036, 800, G{60, 800, 122, false, false}},
        {1036, 512, G{60, 512, 122, false, false}},
        // The meter window gives way first, down to 80.
        {1036, 500, G{60, 500, 110, false, false}},
        {1036, 470, G{60, 470, 80, false, false}},
        // Then the console scrolls down and its bar takes width from the strips.
        {1036, 400, G{59.125, 470, 80, false, true}},
        {1036, 0, G{59.125, 470, 80, false, true}},
        // Narrow: the bar across takes height from the strips.
        {760, 800, G{49, 786, 122, true, false}},
        {760, 520, G{49, 506, 116, true, false}},
        {760, 480, G{49, 470, 80, true, true}},
        // The bar down pushes a console that just fits into scrolling across.
        {870, 480, G{49.625, 480, 90, false, false}},
        {870, 400, G{49, 470, 80, true, true}},
        {std::nan(""), std::nan(""), G{49, 470, 80, true, true}},
    };
    for (const auto& row : rows) {
        // Every row uses a 14-point bar. Scrolling down costs the strips that much width: (1036 −
        // 14 − 76) / 16 = 59.125. At 870 wide the strips fit at 49.625, but a bar down leaves 856,
        // which is below the 860 that sixteen 49-point strips and the master need. So 870 x 400
        // scrolls both ways.
        const G geometry = MixerTabRules::console(row.width, row.height, 14);
        EXPECT_EQ(geometry, row.geometry)
            << row.width << " x " << row.height << ": " << geometry.stripWidth << " " << geometry.stripHeight << " "
            << geometry.meterWindow << " " << geometry.scrollsAcross << geometry.scrollsDown;
        // Whatever the meter window, control column and gap leave is the fader's height. However
        // the console was squeezed, that height must still give the shortest allowed travel.
        const double fader = geometry.stripHeight - geometry.meterWindow - MixerTabRules::kControlColumnHeight
                             - MixerTabRules::kFaderGap;
        EXPECT_GE(MixerHardwareRules::faderTravel(fader), MixerTabRules::kShortestFaderTravel) << row.height;
    }
}

// While preparing, only Cancel is offered and clearing is off. Busy turns off both the prepare
// button and clearing. An unsupported song keeps clearing but cannot be prepared. A ready mixer
// shows no button.
TEST(MixerTabRules, PreparationBar)
{
    using Button = MixerTabRules::StateButton;
    struct Row {
        bool preparing, ready, busy, supported;
        const char* status;
        Button button;
        bool buttonEnabled;
        bool clearEnabled;
    };
    const char* idle = "Prepare o mixer ou toque Play para carregar o áudio.";
    const Row rows[] = {
        {false, false, false, true, idle, Button::Prepare, true, true},
        {false, false, true, true, idle, Button::Prepare, false, false},
        {false, false, false, false, idle, Button::Prepare, false, true},
        {true, false, true, true, "Preparando cache do mixer…", Button::Cancel, true, false},
        {false, true, false, true, "Mixer pronto", Button::None, false, true},
        {false, true, true, true, "Mixer pronto", Button::None, false, false},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.status);
        const auto bar = MixerTabRules::preparation(row.preparing, row.ready, row.busy, row.supported);
        EXPECT_EQ(bar.status, QString::fromUtf8(row.status));
        EXPECT_EQ(bar.button, row.button);
        EXPECT_EQ(bar.buttonEnabled, row.buttonEnabled);
        EXPECT_EQ(bar.clearEnabled, row.clearEnabled);
    }
}

// Scene 0 gets its own title and the others "Cena" with their index. The star follows lastUsed.
// The selection follows whether stateScene equals the scene's index, so a saved scene against
// state 3 is not selected.
TEST(MixerTabRules, SceneFaces)
{
    MixScene saved;
    saved.index = 0;
    MixScene third;
    third.index = 3;
    third.lastUsed = true;
    EXPECT_EQ(MixerTabRules::sceneFace(saved, std::nullopt),
              (MixerTabRules::SceneFace{QStringLiteral("Mix ao salvar"), false, false, QString()}));
    EXPECT_EQ(MixerTabRules::sceneFace(third, 3),
              (MixerTabRules::SceneFace{QStringLiteral("Cena 3"), true, true, QStringLiteral("Selecionada")}));
    EXPECT_FALSE(MixerTabRules::sceneFace(saved, 3).selected);
}

// Routes every channel of the scene to the same vtrack, so a test can tell which scene the mixer's
// state came from by reading any channel's vtrack.
MixScene sceneOf(int index, int vtrack, bool lastUsed = false)
{
    MixScene scene;
    scene.index = index;
    scene.vtracks.fill(vtrack);
    scene.lastUsed = lastUsed;
    return scene;
}

// Song "s" has three vtracks, the longest 882000 samples (20 seconds at 44100), and three scenes
// routing to vtracks 1, 2 and 1, with the second marked last used. Song "e" has no tracks. The tab
// sits in a stack beside a blank page, so showing or hiding it is a page switch.
struct TabTest : ::testing::Test {
    TabTest()
    {
        MusicProject project = song(
            QStringLiteral("s"), {vtrack(1, 1, {event(0, 441000, 0, "T1")}), vtrack(1, 2, {event(0, 441000, 0, "T2")}),
                                  vtrack(2, 1, {event(0, 882000, 0, "T3")})});
        MusicProject empty = song(QStringLiteral("e"), {});
        testkit::listAndSelect(*model, {project, empty}, project.id);
        testkit::internals(*model).selectedSong().setScenes({sceneOf(0, 1), sceneOf(1, 2, true), sceneOf(2, 1)});
        pages.addWidget(&other);
        pages.addWidget(&tab);
        pages.resize(1200, 800);
        pages.show();
    }
    ~TabTest() override
    {
        pages.removeWidget(&tab);
        pages.removeWidget(&other);
    }

    // Making the tab the current page shows it. The tests rely on this to make the tab hide the
    // inspector and take the transport.
    void enter() { pages.setCurrentWidget(&tab); }
    void leave() { pages.setCurrentWidget(&other); }

    testkit::UserFolders folders;
    testkit::FakeModel model;
    QStackedWidget pages;
    QWidget other;
    // Declared after the model, so it is built on a constructed model and destroyed before the
    // model.
    MixerTab tab{*model};
};

// On leaving, the tab brings the inspector back only if it was shown on entering; an inspector
// that was hidden stays hidden.
TEST_F(TabTest, HidesTheInspectorWhileShownAndTakesTheTransport)
{
    model->setShowInspector(true);
    enter();
    EXPECT_FALSE(model->showInspector());
    EXPECT_TRUE(model->mixerTransport());
    leave();
    EXPECT_TRUE(model->showInspector());

    model->setShowInspector(false);
    enter();
    leave();
    EXPECT_FALSE(model->showInspector());
}

// The one state button is clicked three times: prepare, cancel, then prepare again. While
// preparing, the scene bar, strip 0 and the master are disabled. Clearing the cache leaves the
// mixer not ready, and the prepare button reappears.
TEST_F(TabTest, PreparesCancelsAndClearsTheMixer)
{
    enter();
    MixerChannelStrip& strip = *tab.console()->strip(0);
    EXPECT_EQ(tab.preparationStatus()->text(),
              QString::fromUtf8("Prepare o mixer ou toque Play para carregar o áudio."));
    EXPECT_EQ(tab.stateButton()->text(), QStringLiteral("Preparar mixer"));
    EXPECT_TRUE(tab.stateButton()->isEnabled());
    EXPECT_TRUE(tab.clearButton()->isEnabled());

    QTest::mouseClick(tab.stateButton(), Qt::LeftButton);
    ASSERT_TRUE(model.mixer->preparing());
    EXPECT_EQ(tab.preparationStatus()->text(), QString::fromUtf8("Preparando cache do mixer…"));
    EXPECT_EQ(tab.stateButton()->text(), QStringLiteral("Cancelar"));
    EXPECT_TRUE(tab.stateButton()->isEnabled());
    EXPECT_FALSE(tab.clearButton()->isEnabled());
    EXPECT_FALSE(tab.sceneBar()->isEnabled());
    EXPECT_FALSE(strip.isEnabled());
    EXPECT_FALSE(tab.console()->master()->isEnabled());

    QTest::mouseClick(tab.stateButton(), Qt::LeftButton);
    EXPECT_FALSE(model.mixer->preparing());
    EXPECT_EQ(model->status(), QString::fromUtf8("Preparação do mixer cancelada."));
    EXPECT_EQ(tab.stateButton()->text(), QStringLiteral("Preparar mixer"));
    EXPECT_TRUE(strip.isEnabled());

    QTest::mouseClick(tab.stateButton(), Qt::LeftButton);
    // The fake mixer finishes preparing only when told to, so the ready state can be checked after
    // going through the cancel path.
    model.mixer->completePreparation();
    EXPECT_EQ(tab.preparationStatus()->text(), QStringLiteral("Mixer pronto"));
    EXPECT_TRUE(tab.stateButton()->isHidden());
    EXPECT_TRUE(tab.sceneBar()->isEnabled());

    QTest::mouseClick(tab.clearButton(), Qt::LeftButton);
    EXPECT_TRUE(model.mixer->calls.contains(QStringLiteral("clearCache")));
    EXPECT_FALSE(model.mixer->ready());
    EXPECT_FALSE(tab.stateButton()->isHidden());
}

// Before any edit, scene 0 counts as the state's source. Clicking scene 1 copies its routing
// (vtrack 2) into the current state. Once the mixer is ready, a scene click reaches the mixer
// itself.
TEST_F(TabTest, SceneButtonsFollowTheMixerState)
{
    enter();
    const auto& buttons = tab.sceneButtons();
    ASSERT_EQ(buttons.size(), 3u);
    EXPECT_EQ(buttons[0]->face().title, QStringLiteral("Mix ao salvar"));
    EXPECT_TRUE(buttons[1]->face().star);
    EXPECT_FALSE(buttons[0]->face().star);
    // Before any edit the settings come from the first scene.
    EXPECT_TRUE(buttons[0]->face().selected);

    QTest::mouseClick(buttons[1], Qt::LeftButton);
    EXPECT_EQ(model->currentMixerState().scene, 1);
    EXPECT_EQ(model->currentMixerState().channels[0].vtrack, 2);
    EXPECT_TRUE(buttons[1]->face().selected);
    EXPECT_EQ(buttons[1]->accessibleDescription(), QStringLiteral("Selecionada"));
    EXPECT_FALSE(buttons[0]->face().selected);

    // A ready mixer takes the scene live; a previewed pan drag clears the mark.
    model->prepareMixer(false);
    model.mixer->completePreparation();
    QTest::mouseClick(buttons[2], Qt::LeftButton);
    EXPECT_EQ(model.mixer->state().scene, 2);
    EXPECT_TRUE(buttons[2]->face().selected);
    // Dragging the pan knob changes the mix by hand and is previewed on the mixer; afterwards no
    // scene is the state's source.
    VSHardwareControl& knob = *tab.console()->strip(0)->panKnob();
    QTest::mousePress(&knob, Qt::LeftButton, {}, QPoint(20, 30));
    QTest::mouseMove(&knob, QPoint(40, 30));
    QTest::mouseRelease(&knob, Qt::LeftButton, {}, QPoint(40, 30));
    for (SceneButton* button : buttons)
        EXPECT_FALSE(button->face().selected);

    // Another song's scenes replace the buttons' faces in place.
    SceneButton* first = buttons[0];
    // With one scene in place of three, the first button object is kept and given the new face,
    // and only one button remains.
    testkit::internals(*model).selectedSong().setScenes({sceneOf(4, 1)});
    ASSERT_EQ(tab.sceneButtons().size(), 1u);
    EXPECT_EQ(tab.sceneButtons()[0], first);
    EXPECT_EQ(first->face().title, QStringLiteral("Cena 4"));
}

// At full zoom the window is 1/32 of the 882000-sample song, and the maximum scroll puts that
// slice at the end. The ruler shows the same window as the tab.
TEST_F(TabTest, TimelineZoomScrollAndSeek)
{
    enter();
    EXPECT_EQ(tab.window(), (TimelineWindow{0, 882000}));
    EXPECT_EQ(tab.transport()->length()->text(), QStringLiteral("/ 00h00m20s00"));
    EXPECT_TRUE(tab.scrollSlider()->isHidden());
    tab.transport()->zoomSlider()->setValue(tab.transport()->zoomSlider()->maximum());
    EXPECT_DOUBLE_EQ(tab.zoom(), 5.0);
    EXPECT_FALSE(tab.scrollSlider()->isHidden());
    EXPECT_EQ(tab.scrollSlider()->accessibleName(), QString::fromUtf8("Posição da timeline do mixer"));
    tab.scrollSlider()->setValue(tab.scrollSlider()->maximum());
    EXPECT_EQ(tab.window(), (TimelineWindow{882000 - 882000 / 32.0, 882000}));
    EXPECT_EQ(tab.ruler()->window(), tab.window());

    // A click on the ruler seeks the mix: before preparation only the cue moves.
    tab.setZoom(0);
    RulerView& ruler = *tab.ruler();
    // A click at the ruler's middle should land near second 10 of 20. The tolerance is the time
    // one pixel covers at zoom 0.
    QTest::mouseClick(&ruler, Qt::LeftButton, {}, QPoint(ruler.width() / 2, 10));
    EXPECT_NEAR(model->mixerCue(), 10.0, 20.0 / ruler.width());
    EXPECT_EQ(tab.transport()->clock()->text(), vsClock(model->mixerCue()));

    // Another song starts at zoom 0.
    tab.setZoom(3);
    // The track-less song resets the zoom, and its window is {0, 1}.
    model->setSelectedProject(QStringLiteral("e"));
    EXPECT_DOUBLE_EQ(tab.zoom(), 0.0);
    EXPECT_EQ(tab.window(), (TimelineWindow{0, 1}));
}

// At 1036 points, 960 remain after the master, giving each strip 60. At 760 the strips hit their
// 49-point floor, so the scroll area gets horizontal range.
TEST_F(TabTest, ConsoleSharesTheWidthAndScrollsBelowTheMinimum)
{
    enter();
    MixerConsole& console = *tab.console();
    pages.resize(1036, 800);
    // The short wait lets the resize and layout settle before sizes are read.
    QTest::qWait(5);
    ASSERT_EQ(console.width(), 1036);
    EXPECT_EQ(console.strip(0)->width(), 60);
    EXPECT_EQ(console.master()->width(), 76);
    pages.resize(760, 800);
    QTest::qWait(5);
    ASSERT_EQ(console.width(), 760);
    EXPECT_EQ(console.strip(15)->width(), 49);
    EXPECT_GT(console.scroller()->horizontalScrollBar()->maximum(), 0);

    // A song without tracks: sixteen disabled strips.
    model->setSelectedProject(QStringLiteral("e"));
    // Song "e" has no tracks, so all sixteen strips are disabled.
    for (int index = 0; index < 16; ++index)
        EXPECT_FALSE(console.strip(index)->isEnabled()) << index;
}

// Where a key's legend lies on its plate: the columns, between the plate's
// left and right borders, that hold a pixel other than the plate's own grey.
struct LegendColumns {
    // Stays at -1 until a pixel other than the plate colour is found.
    int first = -1;
    int last = -1;
    bool bordersClean = true; // each side border one colour from top to bottom
};

LegendColumns legendColumns(HardwareKey& key)
{
    // Grabs the key as an image and scans the plate's inner rows. Any pixel unlike the plate
    // colour, sampled at the middle of the first inner row, widens the first..last span. Each
    // border column must keep the colour it has on that first inner row.
    const QImage picture = key.grab().toImage();
    // The plate's rows inside its top and bottom borders (the key draws a
    // 2-point lamp, a gap, then the 12-point plate, centred as one block).
    const int top = (picture.height() - 16) / 2 + 4;
    const QRgb plate = picture.pixel(picture.width() / 2, top + 1);
    LegendColumns columns;
    // Rows top + 1 to top + 10 skip the plate's top and bottom border rows, top and top + 11.
    for (int y = top + 1; y < top + 11; ++y) {
        // Columns 0 and width − 1 are the plate's side borders.
        for (int x : {0, picture.width() - 1})
            columns.bordersClean &= picture.pixel(x, y) == picture.pixel(x, top + 1);
        for (int x = 1; x < picture.width() - 1; ++x) {
            if (picture.pixel(x, y) == plate)
                continue;
            columns.first = columns.first < 0 ? x : std::min(columns.first, x);
            columns.last = std::max(columns.last, x);
        }
    }
    return columns;
}

// On the console's narrowest strips MUTE and SOLO stay inside their plates'
// borders, centred, and still fill most of the plate.
TEST_F(TabTest, KeyLegendsStayInsideTheirPlatesOnTheNarrowestStrips)
{
    enter();
    MixerConsole& console = *tab.console();
    pages.resize(760, 800);
    QTest::qWait(5);
    // At 760 wide every strip is at its 49-point floor. The checks take the first, a middle and
    // the last strip.
    for (int index : {0, 7, 15}) {
        const MixerChannelStrip& strip = *console.strip(index);
        ASSERT_EQ(strip.width(), MixerTabRules::kMinStripWidth);
        for (HardwareKey* key : {strip.muteKey(), strip.soloKey()}) {
            SCOPED_TRACE(key->text().toStdString() + " of strip " + std::to_string(index + 1));
            ASSERT_LE(key->width(), 18);
            const LegendColumns legend = legendColumns(*key);
            EXPECT_TRUE(legend.bordersClean) << "the legend runs into the border";
            // Centred means the blank margins left and right of the legend differ by at most one.
            // For example, width 18 with first 4 and last 13 leaves 4 and 4. The next check needs
            // the legend to span at least half the key, 9 of 18.
            EXPECT_LE(std::abs(legend.first - (key->width() - 1 - legend.last)), 1) << "centred";
            EXPECT_GE(legend.last - legend.first + 1, key->width() / 2);
        }
    }
}

// A short console: the meter windows shrink, the faders keep their travel
// clear of their readouts, and the console scrolls down; given room again it
// stops scrolling.
TEST_F(TabTest, ShortConsoleKeepsTheFadersTravelAndScrollsDown)
{
    // At 520 high the tab's other rows leave the console under the 470-point shortest strip. So
    // the meter windows drop to 80, the faders keep their 120 points of travel, and a vertical bar
    // appears. At 1000 high the meters return to 122 and the strips fill the console's height.
    enter();
    MixerConsole& console = *tab.console();
    pages.resize(1000, 520);
    QTest::qWait(5);
    ASSERT_LT(console.height(), 470);
    QScrollBar& down = *console.room()->verticalScrollBar();
    EXPECT_TRUE(down.isVisible());
    EXPECT_GT(down.maximum(), 0);
    for (int index : {0, 15}) {
        const MixerChannelStrip& strip = *console.strip(index);
        EXPECT_EQ(strip.meter()->parentWidget()->height(), 80) << index;
        EXPECT_GE(MixerHardwareRules::faderTravel(strip.fader()->height()), 120) << index;
    }
    EXPECT_GE(MixerHardwareRules::faderTravel(console.master()->fader()->height()), 120);

    pages.resize(1000, 1000);
    QTest::qWait(5);
    EXPECT_FALSE(down.isVisible());
    EXPECT_EQ(console.strip(3)->meter()->parentWidget()->height(), 122);
    EXPECT_EQ(console.strip(3)->height(), console.height());
}

TEST_F(TabTest, MasterFaderIsHeardOnAReadyMixerAndStoredOnRelease)
{
    enter();
    // Scene 1 is applied before preparing, so the test can check that the mark survives the fader
    // drag.
    model->mixerScene(model->scenes()[1]);
    model->prepareMixer(false);
    model.mixer->completePreparation();
    MixerFader& fader = *tab.console()->master()->fader();
    EXPECT_EQ(fader.accessibleName(), QStringLiteral("Fader master"));
    EXPECT_TRUE(fader.red());
    const QPoint grab(fader.width() / 2,
                      static_cast<int>(MixerHardwareRules::capCentre(fader.position(), fader.height())));
    // Dragging 60 points down from the cap's centre lowers the master below 0 dB live on the ready
    // mixer. On release the same value is stored under song "s". Unlike the pan drag, this keeps
    // the scene mark.
    QTest::mousePress(&fader, Qt::LeftButton, {}, grab);
    QTest::mouseMove(&fader, grab + QPoint(0, 60));
    ASSERT_TRUE(model.mixer->state().masterDB);
    EXPECT_LT(*model.mixer->state().masterDB, 0.0f);
    QTest::mouseRelease(&fader, Qt::LeftButton, {}, grab + QPoint(0, 60));
    EXPECT_EQ(model->mixerStates().at(QStringLiteral("s")).masterDB, model.mixer->state().masterDB);
    // The scene mark stays.
    EXPECT_EQ(model->currentMixerState().scene, 1);
}

} // namespace
} // namespace tapegrove

namespace tapegrove {
namespace {

using MixerWindowTest = testkit::WindowFixture;

TEST_F(MixerWindowTest, ShowsTheMixerTabAndItsInspectorRule)
{
    // The same inspector rule through the whole window: the mixer main tab shows the tab, hides
    // the inspector and takes the transport, and going back to Tracks brings the inspector back.
    window = makeWindow();
    listTwoSongs();
    window->show();
    auto* detail = qobject_cast<SongDetail*>(window->songPane());
    ASSERT_NE(detail, nullptr);
    auto* tab = qobject_cast<MixerTab*>(detail->page(TapegroveModel::MainTab::Mixer));
    ASSERT_NE(tab, nullptr);
    ASSERT_TRUE(model->showInspector());
    model->setMainTab(TapegroveModel::MainTab::Mixer);
    EXPECT_TRUE(tab->isVisible());
    EXPECT_FALSE(model->showInspector());
    EXPECT_TRUE(model->mixerTransport());
    model->setMainTab(TapegroveModel::MainTab::Tracks);
    EXPECT_TRUE(model->showInspector());
}

} // namespace
} // namespace tapegrove

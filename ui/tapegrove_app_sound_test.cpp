// The application with its real player and mixer, without a sound server and
// on a private one. The sound client keeps its first connection for the life
// of the process, so each test needs a process of its own (ctest runs each
// test alone); a second one in the same process skips.
#include "ui/tapegrove_app.h"

#include "playback/mixer_engine.h"
#include "playback/preview_player.h"
#include "testing/demo_backup.h"
#include "testing/pulse_server.h"
#include "testing/user_folders.h"
#include "ui/app_menus.h"
#include "ui/lcd_display.h"
#include "ui/mixer/mixer_clip_indicator.h"
#include "ui/mixer/mixer_master_strip.h"
#include "ui/status_bar.h"
#include "ui/transport_view.h"

#include <QAction>
#include <QElapsedTimer>
#include <QLabel>
#include <QTemporaryDir>
#include <QTest>
#include <QThreadPool>
#include <QToolButton>

#include <gtest/gtest.h>

namespace tapegrove {
namespace {

using testkit::waitUntil;

bool g_soundClientUsed = false;

struct SoundTest : ::testing::Test {
    void SetUp() override
    {
        if (g_soundClientUsed)
            GTEST_SKIP() << "the sound client already connected in this process; run this test on its own";
        g_soundClientUsed = true;
    }
    ~SoundTest() override { QThreadPool::globalInstance()->waitForDone(); }

    // The application on the demo backup, its window shown and the first song selected.
    void open()
    {
        image = testkit::writeDemoBackup(folders.root() + QStringLiteral("/demo"));
        app = std::make_unique<TapegroveApp>(desktopServices());
        app->window().show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&app->window()));
        app->model().load({image});
        ASSERT_TRUE(waitUntil([&] { return !app->model().busy(); }));
        ASSERT_EQ(app->model().choices().size(), 2u);
    }
    void TearDown() override
    {
        if (app)
            app->window().close();
        app.reset();
    }

    testkit::UserFolders folders;
    QString image;
    std::unique_ptr<TapegroveApp> app;
};

TEST_F(SoundTest, WithoutASoundServerTheWindowStartsAndPlayingReportsIt)
{
    // An address where no server listens: the client fails at once and
    // starts no server of its own.
    QTemporaryDir nowhere;
    qputenv("PULSE_SERVER", (QStringLiteral("unix:") + nowhere.path() + QStringLiteral("/native")).toLocal8Bit());

    QElapsedTimer started;
    started.start();
    ASSERT_NO_FATAL_FAILURE(open());
    MainWindow& window = app->window();
    TapegroveModel& model = app->model();
    EXPECT_TRUE(window.menus().action(Command::PlayMix)->isEnabled());
    EXPECT_TRUE(window.menus().action(Command::ReadCD)->isEnabled());

    // The preview renders, then finds no output: an error, nothing playing, the window alive.
    window.transport().playButton()->click();
    ASSERT_TRUE(waitUntil([&] { return !model.previewPlayer().errorMessage().isEmpty(); }, 30000));
    EXPECT_EQ(model.previewPlayer().errorMessage(), QStringLiteral("Nenhuma saída de áudio disponível."));
    EXPECT_FALSE(model.previewPlayer().playing());
    EXPECT_FALSE(model.previewPlayer().preparing());
    EXPECT_EQ(window.statusStrip().statusLabel()->text(), QStringLiteral("Nenhuma saída de áudio disponível."));

    // The mixer builds its cache, then fails the same way and lets go of the busy state.
    window.run(Command::PlayMix);
    EXPECT_TRUE(model.busy());
    ASSERT_TRUE(waitUntil([&] { return !model.mixer().preparing() && !model.busy(); }, 60000));
    EXPECT_FALSE(model.mixer().ready());
    EXPECT_FALSE(model.mixer().playing());
    EXPECT_EQ(model.mixer().errorMessage(), QStringLiteral("Nenhuma saída de áudio disponível."));
    EXPECT_TRUE(window.menus().action(Command::PlayMix)->isEnabled()) << "it may be tried again";
    EXPECT_LT(started.elapsed(), 90000);
}

TEST_F(SoundTest, OnASoundServerThePreviewAndTheMixerPlay)
{
    testkit::PulseServer* server = testkit::PulseServer::shared();
    if (!server)
        GTEST_SKIP() << "no private sound server (pulseaudio missing or not starting)";
    ASSERT_NO_FATAL_FAILURE(open());
    MainWindow& window = app->window();
    TapegroveModel& model = app->model();

    window.transport().playButton()->click();
    ASSERT_TRUE(waitUntil([&] { return model.previewPlayer().playing(); }, 30000))
        << model.previewPlayer().errorMessage().toStdString();
    EXPECT_TRUE(model.previewPlayer().errorMessage().isEmpty());
    ASSERT_TRUE(waitUntil([&] { return model.previewPlayer().projectPosition().value_or(0) > 0.1; }));
    EXPECT_NE(window.transport().lcd()->clock(), QStringLiteral("00h00m00s00"));
    window.run(Command::TabTracks);
    model.stopTransport();
    EXPECT_FALSE(model.previewPlayer().playing());

    window.run(Command::PlayMix);
    ASSERT_TRUE(waitUntil([&] { return model.mixer().playing(); }, 60000))
        << model.mixer().errorMessage().toStdString();
    EXPECT_FALSE(model.busy());
    ASSERT_TRUE(waitUntil([&] { return model.mixer().position() > 0.1; }));
    model.stopTransport();
    // The engine stops on its own queue and publishes it afterwards.
    EXPECT_TRUE(waitUntil([&] { return !model.mixer().playing() && model.mixer().position() == 0; }));
}

// The master 6 dB up takes the demo's loud song over full scale: the master
// bus's reading clips with the left and right ones, and the lamp lights red.
TEST_F(SoundTest, OnASoundServerAMixOverFullScaleLightsTheClipLamp)
{
    testkit::PulseServer* server = testkit::PulseServer::shared();
    if (!server)
        GTEST_SKIP() << "no private sound server (pulseaudio missing or not starting)";
    ASSERT_NO_FATAL_FAILURE(open());
    MainWindow& window = app->window();
    TapegroveModel& model = app->model();
    MixerEngine& mixer = model.mixer();
    model.editMixer([](MixerState& state) { state.masterDB = 6.0f; });

    window.run(Command::PlayMix);
    ASSERT_TRUE(waitUntil([&] { return mixer.masterReading(0).clipped() && mixer.masterReading(1).clipped(); }, 60000))
        << mixer.errorMessage().toStdString();
    EXPECT_TRUE(mixer.reading(MixerEngine::kLevels - 1).clipped());
    MixerClipIndicator* lamp = window.findChild<MixerMasterStrip*>()->clipLamp();
    const QImage picture = window.grab().toImage();
    const QRect area(lamp->mapTo(&window, QPoint(0, 0)), lamp->size());
    int red = 0;
    for (int y = area.top(); y <= area.bottom(); ++y)
        for (int x = area.left(); x <= area.right(); ++x) {
            const QColor pixel = picture.pixelColor(x, y);
            red += pixel.red() > 200 && pixel.green() < 120 && pixel.blue() < 120 ? 1 : 0;
        }
    EXPECT_GT(red, 0);
    model.stopTransport();
}

} // namespace
} // namespace tapegrove

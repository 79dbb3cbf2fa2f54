// The colours the tabs give their own widgets, sampled from the real window
// as the application builds it: a colour that an ancestor overrides shows
// only there, not in a widget rendered on its own.
#include "playback/mixer_engine.h"
#include "testing/demo_backup.h"
#include "testing/user_folders.h"
#include "ui/mixer/console_palette.h"
#include "ui/mixer/mixer_channel_strip.h"
#include "ui/mixer/mixer_clip_indicator.h"
#include "ui/mixer/mixer_console.h"
#include "ui/mixer/mixer_master_strip.h"
#include "ui/mixer/mixer_meter.h"
#include "ui/mixer/mixer_tab.h"
#include "ui/mixer/mixer_transport_bar.h"
#include "ui/shell_colors.h"
#include "ui/tapegrove_app.h"
#include "ui/tracks/tracks_tab.h"

#include <QLabel>
#include <QTest>
#include <QThreadPool>

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace tapegrove {
namespace {

// How far the pixel of `area` closest to `colour` lies from it (RGB distance).
double closest(const QImage& image, const QRect& area, const QColor& colour)
{
    double best = std::numeric_limits<double>::infinity();
    const QRect inside = area.intersected(image.rect());
    for (int y = inside.top(); y <= inside.bottom(); ++y)
        for (int x = inside.left(); x <= inside.right(); ++x) {
            const QColor pixel = image.pixelColor(x, y);
            best = std::min(best, std::hypot(pixel.red() - colour.red(), pixel.green() - colour.green(),
                                             pixel.blue() - colour.blue()));
        }
    return best;
}

QRect inWindow(const QWidget& widget, const QWidget& window)
{
    return QRect(widget.mapTo(&window, QPoint(0, 0)), widget.size());
}

QLabel* labelWithText(QWidget& parent, const QString& text)
{
    for (QLabel* label : parent.findChildren<QLabel*>())
        if (label->text() == text)
            return label;
    return nullptr;
}

struct WindowColoursTest : ::testing::Test {
    ~WindowColoursTest() override
    {
        if (app)
            app->window().close();
        app.reset();
        QThreadPool::globalInstance()->waitForDone();
    }

    // The application's own start-up with the demo backup loaded.
    void open()
    {
        const QString image = testkit::writeDemoBackup(folders.root() + QStringLiteral("/demo"));
        app = std::make_unique<TapegroveApp>(desktopServices());
        app->window().show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&app->window()));
        app->model().load({image});
        ASSERT_TRUE(testkit::waitUntil([&] { return !app->model().busy() && !app->model().choices().empty(); }));
    }

    QImage shown(TapegroveModel::MainTab tab)
    {
        app->model().setMainTab(tab);
        QTest::qWait(50);
        return app->window().grab().toImage();
    }

    testkit::UserFolders folders;
    std::unique_ptr<TapegroveApp> app;
};

// Text inks: the darkest pixel of anti-aliased text is its own colour.
constexpr double kInkTolerance = 24;

TEST_F(WindowColoursTest, TracksTabWritesTheSceneLabelInTheAccent)
{
    open();
    app->model().setActiveScene(1);
    auto* tracks = app->window().findChild<TracksTab*>();
    ASSERT_TRUE(tracks);
    const QImage image = shown(TapegroveModel::MainTab::Tracks);
    ASSERT_TRUE(tracks->sceneLabel().text().startsWith(QStringLiteral("Destacando: ")));
    EXPECT_LT(closest(image, inWindow(tracks->sceneLabel(), app->window()), vsAccent()), kInkTolerance);
}

TEST_F(WindowColoursTest, MixerTabKeepsTheConsoleColours)
{
    open();
    auto* mixer = app->window().findChild<MixerTab*>();
    ASSERT_TRUE(mixer);
    MixerEngine& engine = app->model().mixer();
    // The master bus as the mixer reports it over full scale.
    engine.reading(MixerEngine::kLevels - 1).update(2.0f, 0.05);
    ASSERT_TRUE(engine.reading(MixerEngine::kLevels - 1).clipped());
    const QImage image = shown(TapegroveModel::MainTab::Mixer);
    const QWidget& window = app->window();

    QLabel* live = labelWithText(*mixer->sceneBar(), QStringLiteral("Troca ao vivo"));
    ASSERT_TRUE(live);
    EXPECT_LT(closest(image, inWindow(*live, window), vsAccent()), kInkTolerance);

    QLabel* clock = mixer->transport()->clock();
    EXPECT_LT(closest(image, inWindow(*clock, window), lcdInk()), kInkTolerance);

    MixerClipIndicator* lamp = mixer->console()->master()->clipLamp();
    EXPECT_LT(closest(image, inWindow(*lamp, window), consoleRed()), kInkTolerance);

    // The glass behind the meters, a little inside the window's corner, on
    // a channel with tracks, one without, and the master.
    for (const QWidget* meter : {static_cast<const QWidget*>(mixer->console()->strip(0)->meter()),
                                 static_cast<const QWidget*>(mixer->console()->strip(15)->meter()),
                                 static_cast<const QWidget*>(mixer->console()->master()->leftMeter())}) {
        const QPoint corner = meter->parentWidget()->mapTo(&window, QPoint(3, 3));
        EXPECT_EQ(image.pixelColor(corner).name().toStdString(), meterGlass().name().toStdString());
    }
}

} // namespace
} // namespace tapegrove

// From nothing to the first painted window with the demo backup loaded: the
// application and its window are made, shown, the backup loads in the
// background, and the window paints the loaded song.
#include "testing/demo_backup.h"
#include "testing/user_folders.h"
#include "ui/lcd_display.h"
#include "ui/tapegrove_app.h"
#include "ui/transport_view.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QEvent>
#include <QThreadPool>

#include <benchmark/benchmark.h>

namespace {

using namespace tapegrove;

// Counts the LCD's paints that show a loaded song.
class PaintWatch : public QObject {
public:
    explicit PaintWatch(LcdDisplay& lcd) : m_lcd(lcd) { lcd.installEventFilter(this); }
    bool paintedSong = false;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (watched == &m_lcd && event->type() == QEvent::Paint && m_lcd.title() != QLatin1String("VS-1680"))
            paintedSong = true;
        return false;
    }

private:
    LcdDisplay& m_lcd;
};

void BM_StartToFirstPaintedSong(benchmark::State& state)
{
    testkit::UserFolders folders;
    const QString image = testkit::writeDemoBackup(folders.root() + QStringLiteral("/demo"));
    for (auto _ : state) {
        {
            TapegroveApp app(desktopServices());
            PaintWatch watch(*app.window().transport().lcd());
            app.window().show();
            app.model().load({image});
            QElapsedTimer limit;
            limit.start();
            while (!(watch.paintedSong && !app.model().busy()) && limit.elapsed() < 30000)
                QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
            if (!watch.paintedSong)
                state.SkipWithError("the loaded song was never painted");
            state.PauseTiming();
            app.window().close();
        }
        QThreadPool::globalInstance()->waitForDone();
        state.ResumeTiming();
    }
}
BENCHMARK(BM_StartToFirstPaintedSong)->Unit(benchmark::kMillisecond)->UseRealTime();

} // namespace

int main(int argc, char** argv)
{
    // Without a display the window is drawn offscreen, as in the tests.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM") && qEnvironmentVariableIsEmpty("DISPLAY")
        && qEnvironmentVariableIsEmpty("WAYLAND_DISPLAY"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication application(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}

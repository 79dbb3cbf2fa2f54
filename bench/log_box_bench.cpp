// One new line of the log with 1, 8 and 24 MB already in it, in the window
// with no song open (the start page's log box shown) and with a song open on
// its tracks (both log boxes hidden): what the line costs the window's thread.
#include "testing/fake_services.h"
#include "testing/model_internals.h"
#include "testing/model_songs.h"
#include "testing/user_folders.h"
#include "ui/main_window.h"

#include <QCoreApplication>
#include <QStringList>

#include <benchmark/benchmark.h>

#include <memory>

namespace {

using namespace tapegrove;

struct LoggedWindow {
    LoggedWindow(qsizetype megabytes, bool songOpen)
    {
        if (songOpen) {
            const MusicProject song =
                testkit::song(QStringLiteral("a"), {testkit::vtrack(1, 1, {testkit::event(0, 44100, 0, "T1")})});
            testkit::listAndSelect(*model, {song}, song.id);
        }
        window = std::make_unique<MainWindow>(*model, WindowServices{ShellFeatures::all(), [](const QString&) {}});
        window->resize(1080, 680);
        window->show();
        // Lines as a drop of files that are not there leaves them.
        QStringList lines;
        for (qsizetype size = 0; size < megabytes * 1'000'000; size += lines.back().size() + 1)
            lines.append(QStringLiteral("Arquivo não encontrado: /media/backups/disco %1/CD.ibq").arg(lines.size()));
        testkit::internals(*model).jobStatus().appendLog(lines.join(QLatin1Char('\n')));
        QCoreApplication::processEvents();
    }

    testkit::UserFolders folders;
    testkit::FakeModel model;
    std::unique_ptr<MainWindow> window;
};

void oneLine(benchmark::State& state, bool songOpen)
{
    LoggedWindow logged(state.range(0), songOpen);
    JobStatus& job = testkit::internals(*logged.model).jobStatus();
    const QString line = QStringLiteral("Somente imagens IBP/IBQ ou ISO (IsoBuster) ou VSIMG (Ler CD) são aceitas.");
    for (auto _ : state)
        job.appendLog(line);
}

void BM_OneLogLineOnTheStartPage(benchmark::State& state)
{
    oneLine(state, false);
}
BENCHMARK(BM_OneLogLineOnTheStartPage)->Arg(1)->Arg(8)->Arg(24)->Unit(benchmark::kMicrosecond);

void BM_OneLogLineBehindAnOpenSong(benchmark::State& state)
{
    oneLine(state, true);
}
BENCHMARK(BM_OneLogLineBehindAnOpenSong)->Arg(1)->Arg(8)->Arg(24)->Unit(benchmark::kMicrosecond);

} // namespace

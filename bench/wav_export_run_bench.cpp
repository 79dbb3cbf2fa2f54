// A whole WAV export run of a 16-V-Track, 10-minute MT1 song (every V-Track,
// each its own WAV), beside its yardstick measured in the same iteration:
// 16 plain copies of a file of one WAV's size into the same folder.
// x_sixteen_copies is the run's time over the yardstick's (target: at most
// 2.5), summed over the iterations; x_sixteen_synced_copies the same with
// each copy flushed to the disk before it is closed, as the exporter flushes
// every WAV before naming it; peak_x_wav the peak resident size during
// a run above what was resident before, as a multiple of one WAV. And the
// same run started through the model, measuring the longest task the main
// thread runs while it goes (the start included).
//
// The folder is $TAPEGROVE_BENCH_DIR, else the system's temporary folder.

#include "bench/export_bench_support.h"
#include "model/export_planning.h"
#include "model/export_runs.h"
#include "model/tapegrove_model.h"
#include "model/wav_export_worker.h"
#include "testing/fake_services.h"
#include "testing/model_internals.h"
#include "testing/model_songs.h"
#include "testing/user_folders.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

#include <algorithm>
#include <vector>

namespace tapegrove {
namespace {

constexpr std::int64_t kFrames = 10 * 60 * 48000;
constexpr int kTracks = 16;
constexpr std::int64_t kWavBytes = kFrames * 2 + 654; // MT1: 16-bit mono, with its chunks

// Sixteen tracks, each playing its own take over the whole ten minutes.
const testkit::SyntheticSong& song()
{
    static const testkit::SyntheticSong built = bench::parallelTakes(0, kTracks, kFrames, 0, true);
    return built;
}

WavExportJob jobIn(const QString& parent)
{
    const MusicProject& project = song().project;
    std::vector<ExportItem> items;
    for (const AudioTrack& track : project.tracks)
        items.push_back(
            ExportItem{{track}, QStringLiteral("01 Todas"), QStringLiteral("01 Todas"), QStringLiteral("Todas")});
    const ExportPlanning::TempoSummary tempo = ExportPlanning::tempoSummary(project);
    WavExportJob job;
    job.choice = ProjectChoice{song().image, project};
    job.root =
        ExportPlanning::createExportRoot(parent, QStringLiteral("DEMO"), tempo.shortLabel, QStringLiteral("WAV"));
    job.items = std::move(items);
    job.tempoLines = tempo.lines;
    job.tempoMIDI = true;
    job.flag = std::make_shared<CancellationFlag>();
    return job;
}

void BM_ExportRun(benchmark::State& state)
{
    song();
    QTemporaryDir dir(bench::benchFolder() + QStringLiteral("/tapegrove-bench-XXXXXX"));
    bench::PlainCopy copies(kWavBytes, kTracks);
    const std::int64_t before = bench::statusKilobytes("VmRSS:");
    double running = 0;
    double yardstick = 0;
    double syncedYardstick = 0;
    double worstPeak = 0;
    for (auto _ : state) {
        const WavExportJob job = jobIn(dir.path());
        bench::resetPeak();
        const double start = bench::now();
        const WavExportOutcome outcome = WavExportWorker::run(
            job, [](const QString&) {}, [](double) {});
        const double seconds = bench::now() - start;
        const std::int64_t peak = bench::statusKilobytes("VmHWM:") - before;
        worstPeak = std::max(worstPeak, static_cast<double>(peak) * 1024 / static_cast<double>(kWavBytes));
        if (outcome.done != kTracks)
            state.SkipWithError("not every WAV was written");
        QDir(job.root).removeRecursively();
        running += seconds;
        yardstick += copies.seconds();
        syncedYardstick += copies.seconds(true);
        state.SetIterationTime(seconds);
    }
    state.SetBytesProcessed(state.iterations() * kWavBytes * kTracks);
    state.counters["x_sixteen_copies"] = running / yardstick;
    state.counters["x_sixteen_synced_copies"] = running / syncedYardstick;
    state.counters["yardstick_ms"] = yardstick * 1000 / static_cast<double>(state.iterations());
    state.counters["peak_x_wav"] = worstPeak;
}

// Times every event the main thread delivers.
class TimedApplication : public QCoreApplication {
public:
    using QCoreApplication::QCoreApplication;
    qint64 longestNs = 0;

    bool notify(QObject* receiver, QEvent* event) override
    {
        QElapsedTimer timer;
        timer.start();
        const bool result = QCoreApplication::notify(receiver, event);
        longestNs = std::max(longestNs, timer.nsecsElapsed());
        return result;
    }
};

TimedApplication& application()
{
    static int argc = 1;
    static char name[] = "bench_wav_export_run";
    static char* argv[] = {name, nullptr};
    static TimedApplication app(argc, argv);
    return app;
}

void BM_ModelRunMainThread(benchmark::State& state)
{
    TimedApplication& app = application();
    song();
    testkit::UserFolders folders;
    testkit::FakeModel model;
    QTemporaryDir dir(bench::benchFolder() + QStringLiteral("/tapegrove-bench-XXXXXX"));
    testkit::listAndSelect(*model, {song().project}, song().project.id, song().image);
    model->setExportTempoMIDI(true);
    model->setDestination(dir.path());
    double worstMs = 0;
    for (auto _ : state) {
        app.longestNs = 0;
        QElapsedTimer start;
        start.start();
        model->exportEverything();
        app.longestNs = std::max(app.longestNs, start.nsecsElapsed());
        while (model->busy())
            QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 50);
        worstMs = std::max(worstMs, static_cast<double>(app.longestNs) / 1e6);
        state.PauseTiming();
        if (model->status() != QStringLiteral("16/16 WAV(s) concluído(s)."))
            state.SkipWithError("the run did not write every WAV");
        QDir(*model->lastExport()).removeRecursively();
        testkit::internals(*model).jobStatus().clearLog();
        state.ResumeTiming();
    }
    state.counters["longest_main_task_ms"] = worstMs;
}

BENCHMARK(BM_ExportRun)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(4);
BENCHMARK(BM_ModelRunMainThread)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);

} // namespace
} // namespace tapegrove

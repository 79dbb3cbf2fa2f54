// A whole WAV export run of a 16-V-Track, 10-minute song (every V-Track, each
// its own WAV), beside 16 plain copies of a file of one WAV's size into the
// same folder; and the same run started through the model, measuring the
// longest task the main thread runs while it goes (the start included).
//
// The folder is $TAPEGROVE_BENCH_DIR, else the system's temporary folder.

#include "model/export_planning.h"
#include "model/export_runs.h"
#include "model/tapegrove_model.h"
#include "model/wav_export_worker.h"
#include "testing/fake_services.h"
#include "testing/model_internals.h"
#include "testing/model_songs.h"
#include "testing/synthetic_song.h"
#include "testing/user_folders.h"

#include <QCoreApplication>
#include <QElapsedTimer>

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <vector>

namespace tapegrove {
namespace {

constexpr std::int64_t kSampleRate = 48000;
constexpr std::int64_t kFrames = 10 * 60 * kSampleRate;
constexpr int kTracks = 16;
constexpr std::int64_t kWavBytes = kFrames * 2 + 654; // MT1: 16-bit mono, with its chunks

QString benchFolder()
{
    const QByteArray chosen = qgetenv("TAPEGROVE_BENCH_DIR");
    return chosen.isEmpty() ? QDir::tempPath() : QString::fromLocal8Bit(chosen);
}

// Sixteen tracks, each playing its own take over the whole ten minutes.
const testkit::SyntheticSong& song()
{
    static const testkit::SyntheticSong built = [] {
        constexpr std::int64_t perBlock = 2048 * 16;
        const int blocks = static_cast<int>((kFrames + perBlock - 1) / perBlock);
        testkit::SongBuilder builder(0);
        builder.tempo(testkit::TempoEntry{});
        for (int t = 1; t <= kTracks; ++t) {
            builder.take(t, testkit::randomTakePayload(blocks, 100 + t))
                .event(testkit::StoredEvent{t, 1, 0, static_cast<std::uint32_t>(kFrames / 16), 0,
                                            static_cast<std::uint16_t>(t)});
        }
        return builder.build();
    }();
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
    QTemporaryDir dir(benchFolder() + QStringLiteral("/tapegrove-bench-XXXXXX"));
    for (auto _ : state) {
        const WavExportJob job = jobIn(dir.path());
        const WavExportOutcome outcome = WavExportWorker::run(
            job, [](const QString&) {}, [](double) {});
        if (outcome.done != kTracks)
            state.SkipWithError("not every WAV was written");
        state.PauseTiming();
        QDir(job.root).removeRecursively();
        state.ResumeTiming();
    }
    state.SetBytesProcessed(state.iterations() * kWavBytes * kTracks);
}

// The yardstick: sixteen copies of a file of one WAV's size, 1 MiB at a time.
void BM_SixteenCopies(benchmark::State& state)
{
    QTemporaryDir dir(benchFolder() + QStringLiteral("/tapegrove-bench-XXXXXX"));
    const QByteArray source = QFile::encodeName(dir.filePath(QStringLiteral("fonte.bin")));
    std::vector<char> buffer(1 << 20, 1);
    {
        const int fd = ::open(source.constData(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        for (std::int64_t left = kWavBytes; left > 0;)
            left -= ::write(fd, buffer.data(), static_cast<std::size_t>(std::min<std::int64_t>(left, 1 << 20)));
        ::close(fd);
    }
    for (auto _ : state) {
        for (int copy = 0; copy < kTracks; ++copy) {
            const QByteArray target = QFile::encodeName(dir.filePath(QStringLiteral("copia%1.bin").arg(copy)));
            const int in = ::open(source.constData(), O_RDONLY);
            const int out = ::open(target.constData(), O_WRONLY | O_CREAT | O_EXCL, 0644);
            ssize_t got = 0;
            while ((got = ::read(in, buffer.data(), buffer.size())) > 0)
                benchmark::DoNotOptimize(::write(out, buffer.data(), static_cast<std::size_t>(got)));
            ::close(out);
            ::close(in);
        }
        state.PauseTiming();
        for (int copy = 0; copy < kTracks; ++copy)
            QFile::remove(dir.filePath(QStringLiteral("copia%1.bin").arg(copy)));
        state.ResumeTiming();
    }
    state.SetBytesProcessed(state.iterations() * kWavBytes * kTracks);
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
    QTemporaryDir dir(benchFolder() + QStringLiteral("/tapegrove-bench-XXXXXX"));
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

BENCHMARK(BM_ExportRun)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);
BENCHMARK(BM_SixteenCopies)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);
BENCHMARK(BM_ModelRunMainThread)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);

} // namespace
} // namespace tapegrove

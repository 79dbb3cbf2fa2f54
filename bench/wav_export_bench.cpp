// An hour of a mono V-Track of each mode exported as a WAV, beside its
// yardstick measured in the same iteration: decoding the same take with
// takecodec alone plus a plain copy of as many bytes as the WAV holds, into
// the same folder. x_decode_plus_copy is the export's time over the
// yardstick's (target: at most 1.15), summed over the iterations;
// x_decode_plus_synced_copy the same with the copy flushed to the disk before
// it is closed, as the exporter flushes every WAV before naming it. peak_x_wav
// is the peak resident size during an export above what was resident before
// the first one (the image and the yardsticks' buffers are already in), as a
// multiple of the WAV's size (target: at most 2).
//
// Fresh: every export allocates its chunk, as a single export does (a
// preview, the first item of a run). Reused: the exports share one
// RenderScratch, as the items of a run do, after one export to warm it.
// Takes are decoded a chunk at a time, so the two differ by one chunk.
//
// The folder is $TAPEGROVE_BENCH_DIR, else the system's temporary folder.

#include "bench/export_bench_support.h"
#include "render/audio_exporter.h"
#include "render/render_scratch.h"

#include <QFile>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

#include <memory>
#include <optional>

namespace tapegrove {
namespace {

constexpr std::int64_t kFrames = std::int64_t{60} * 60 * 48000; // 172,800,000

// The song of the last row; rows of one song follow one another.
const testkit::SyntheticSong& hourLongSong(int mode, std::int64_t offset)
{
    static std::pair<int, std::int64_t> key{-1, 0};
    static std::unique_ptr<testkit::SyntheticSong> song;
    if (key != std::pair{mode, offset}) {
        song.reset();
        song = std::make_unique<testkit::SyntheticSong>(bench::parallelTakes(mode, 1, kFrames, offset));
        key = {mode, offset};
    }
    return *song;
}

void BM_ExportHour(benchmark::State& state)
{
    const int mode = static_cast<int>(state.range(0));
    const bool reused = state.range(2) != 0;
    const testkit::SyntheticSong& song = hourLongSong(mode, state.range(1));
    const AudioTrack& track = song.project.tracks.at(0);
    const std::int64_t wavBytes = kFrames * (mode == 5 ? 3 : 2) + 654;
    QTemporaryDir dir(bench::benchFolder() + QStringLiteral("/tapegrove-bench-XXXXXX"));
    bench::TakeDecoding decoding(song);
    bench::PlainCopy copy(wavBytes);

    std::optional<RenderScratch> scratch;
    if (reused)
        scratch.emplace();
    const auto exportOnce = [&] {
        return AudioExporter::exportTrack(
            *song.image, song.project, track, dir.path(), false, QStringLiteral("hora"), std::nullopt, {},
            [](const QByteArray&) {}, {}, scratch ? &*scratch : nullptr);
    };
    const std::int64_t before = bench::statusKilobytes("VmRSS:");
    if (reused)
        QFile::remove(exportOnce());

    double exporting = 0;
    double yardstick = 0;
    double syncedYardstick = 0;
    double worstPeak = 0;
    for (auto _ : state) {
        bench::resetPeak();
        const double start = bench::now();
        const QString wav = exportOnce();
        const double seconds = bench::now() - start;
        const std::int64_t peak = bench::statusKilobytes("VmHWM:") - before;
        worstPeak = std::max(worstPeak, static_cast<double>(peak) * 1024 / static_cast<double>(wavBytes));
        QFile::remove(wav);
        exporting += seconds;
        const double decoded = decoding.seconds();
        yardstick += decoded + copy.seconds();
        syncedYardstick += decoded + copy.seconds(true);
        state.SetIterationTime(seconds);
    }
    state.SetBytesProcessed(state.iterations() * wavBytes);
    state.counters["x_decode_plus_copy"] = exporting / yardstick;
    state.counters["x_decode_plus_synced_copy"] = exporting / syncedYardstick;
    state.counters["yardstick_ms"] = yardstick * 1000 / static_cast<double>(state.iterations());
    state.counters["peak_x_wav"] = worstPeak;
}

// Mode (0 MT1, 1 MT2, 5 MTP), the event's offset in its take (from further
// in than the take's start, the stretch decodes from inside a group and the
// samples before it are decoded only to count their clamps), and fresh (0)
// or reused (1) memory.
BENCHMARK(BM_ExportHour)
    ->ArgNames({"mode", "offset", "reused"})
    ->Args({0, 0, 0})
    ->Args({0, 0, 1})
    ->Args({1, 0, 0})
    ->Args({1, 0, 1})
    ->Args({5, 0, 0})
    ->Args({5, 0, 1})
    ->Args({0, 16, 0})
    ->Args({0, 16, 1})
    ->Args({5, 16, 0})
    ->Args({5, 16, 1})
    ->Unit(benchmark::kMillisecond)
    ->UseManualTime()
    ->Iterations(4);

} // namespace
} // namespace tapegrove

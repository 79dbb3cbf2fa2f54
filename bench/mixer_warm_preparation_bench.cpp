// The mixer's warm preparation: a 10-minute song of 16 V-Tracks whose
// decoded-audio cache is already complete (about 1.8 GB of float samples) is
// prepared again, which checks every sidecar and the samples' digests (read
// a chunk at a time, not mapped) and opens the files (target: under 1.5 s).
//
// The cache is built once, before the first measurement, in a temporary
// folder beside this program (the build tree), since the system's temporary
// folder may be memory and too small. The first build's time is reported as a
// counter; the folder is removed at the end.

#include "bench/export_bench_support.h"
#include "playback/mixer_cache.h"

#include <QFileInfo>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

#include <filesystem>
#include <memory>

namespace tapegrove {
namespace {

constexpr std::int64_t kRate = 48000;
constexpr int kTracks = 16;
constexpr std::int64_t kFrames = 10 * 60 * kRate;

struct WarmCache {
    testkit::SyntheticSong song = bench::parallelTakes(0, kTracks, kFrames);
    QTemporaryDir folder{QString::fromStdString(
        (std::filesystem::read_symlink("/proc/self/exe").parent_path() / "mixcache-XXXXXX").string())};
    double buildSeconds = 0;
    double cacheBytes = 0;

    WarmCache()
    {
        const double start = bench::now();
        const MixerCache::Prepared prepared = MixerCache::prepare(*song.image, song.project, folder.path(), {}, {});
        buildSeconds = bench::now() - start;
        for (const auto& [id, audio] : prepared.audio)
            cacheBytes += static_cast<double>(audio.byteCount());
    }
};

void BM_WarmPreparationOfTenMinutesSixteenVTracks(benchmark::State& state)
{
    static const std::unique_ptr<WarmCache> cache = std::make_unique<WarmCache>();
    if (!cache->folder.isValid()) {
        state.SkipWithError("no folder for the cache beside the program");
        return;
    }
    int reused = 0;
    for (auto _ : state) {
        reused = 0;
        const MixerCache::Prepared prepared =
            MixerCache::prepare(*cache->song.image, cache->song.project, cache->folder.path(), {},
                                [&](int, int, const QString&, bool again) { reused += again ? 1 : 0; });
        benchmark::DoNotOptimize(prepared.audio.size());
    }
    // A preparation that rebuilt anything was not warm.
    if (reused != kTracks)
        state.SkipWithError("the cache was not reused");
    state.counters["cache_GB"] = cache->cacheBytes / 1e9;
    state.counters["first_build_s"] = cache->buildSeconds;
}
BENCHMARK(BM_WarmPreparationOfTenMinutesSixteenVTracks)->Unit(benchmark::kMillisecond)->Iterations(3)->UseRealTime();

} // namespace
} // namespace tapegrove

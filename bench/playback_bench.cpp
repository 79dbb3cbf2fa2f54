// Playback speed:
// - waveform overviews of a 16-V-Track, 10-minute song built on all cores,
//   beside the plain decoding of the same takes on all cores (target: within
//   1.2 times);
// - loading the cached overviews of 256 V-Tracks of ten minutes, and the
//   largest cache any song can have (target: under 50 ms);
// - the output callback's cost per 10 ms block (target: under 2 % of a core,
//   i.e. under 200 us).

#include "playback/file_playback.h"
#include "playback/manual_audio_output.h"
#include "playback/waveform_builder.h"
#include "render/audio_exporter.h"
#include "testing/synthetic_song.h"

#include <QDir>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

#include <atomic>
#include <chrono>
#include <thread>
#include <vector>

namespace tapegrove {
namespace {

constexpr std::int64_t kRate = 48000;
constexpr std::int64_t kSongFrames = 10 * 60 * kRate;

// Sixteen V-Tracks of ten minutes, each playing its own take from the start.
const testkit::SyntheticSong& tenMinuteSong()
{
    static const testkit::SyntheticSong song = [] {
        const int blocks = static_cast<int>((kSongFrames + 2048 * 16 - 1) / (2048 * 16));
        testkit::SongBuilder builder(0);
        for (int t = 1; t <= 16; ++t) {
            builder.take(t, testkit::randomTakePayload(blocks, static_cast<std::uint32_t>(t)));
            builder.event(testkit::StoredEvent{t, 1, 0, static_cast<std::uint32_t>(kSongFrames / 16), 0,
                                               static_cast<std::uint16_t>(t)});
        }
        return builder.build();
    }();
    return song;
}

// Runs job(i) for i in 0..15 on every core.
void onAllCores(const std::function<void(std::size_t)>& job)
{
    std::atomic<std::size_t> next{0};
    std::vector<std::thread> threads;
    const unsigned cores = std::max(1u, std::thread::hardware_concurrency());
    for (unsigned c = 0; c < cores; ++c) {
        threads.emplace_back([&] {
            for (std::size_t i = next++; i < 16; i = next++)
                job(i);
        });
    }
    for (std::thread& thread : threads)
        thread.join();
}

void BM_WaveformsOfSixteenTenMinuteTracks(benchmark::State& state)
{
    const testkit::SyntheticSong& song = tenMinuteSong();
    const std::shared_ptr<WaveformBuilder> builder = makeWaveformBuilder();
    for (auto _ : state) {
        onAllCores([&](std::size_t i) {
            benchmark::DoNotOptimize(builder->build(*song.image, song.project, song.project.tracks[i], {}));
        });
    }
    state.counters["samples_per_s"] =
        benchmark::Counter(static_cast<double>(16 * kSongFrames), benchmark::Counter::kIsIterationInvariantRate);
}

// The yardstick: the same takes decoded to PCM, nothing more.
void BM_DecodeOfTheSameTakes(benchmark::State& state)
{
    const testkit::SyntheticSong& song = tenMinuteSong();
    for (auto _ : state) {
        onAllCores([&](std::size_t i) {
            const AudioTrack& track = song.project.tracks[i];
            benchmark::DoNotOptimize(AudioExporter::renderMono(*song.image, song.project, track, track.start(),
                                                               track.end() - track.start()));
        });
    }
    state.counters["samples_per_s"] =
        benchmark::Counter(static_cast<double>(16 * kSongFrames), benchmark::Counter::kIsIterationInvariantRate);
}

// The argument is the bins of each V-Track.
void BM_LoadCachedOverviewsOf256Tracks(benchmark::State& state)
{
    const std::int64_t bins = state.range(0);
    QTemporaryDir home;
    qputenv("XDG_CACHE_HOME", QFile::encodeName(home.path()));
    MusicProject project;
    project.id = QStringLiteral("bench-song");
    project.sampleRate = static_cast<int>(kRate);
    WaveformBuilder::Waves waves;
    for (int t = 1; t <= 16; ++t) {
        for (int v = 1; v <= 16; ++v) {
            project.tracks.push_back(AudioTrack{t, v, {AudioEvent{0, bins * 960, 0, QStringLiteral("TAKE0001")}}, {}});
            TrackWave wave{0, std::vector<std::uint8_t>(static_cast<std::size_t>(bins))};
            for (std::size_t i = 0; i < wave.bins.size(); ++i)
                wave.bins[i] = static_cast<std::uint8_t>(i * 7 + static_cast<std::size_t>(t * v));
            waves[project.tracks.back().id()] = std::move(wave);
        }
    }
    const std::shared_ptr<WaveformBuilder> builder = makeWaveformBuilder();
    builder->saveCache(waves, project);
    for (auto _ : state) {
        const std::optional<WaveformBuilder::Waves> loaded = builder->loadCache(project);
        if (!loaded)
            state.SkipWithError("the cache did not load");
        benchmark::DoNotOptimize(loaded);
    }
    state.counters["file_MB"] = static_cast<double>(QFileInfo(WaveformBuilder::cacheURL(project)).size()) / 1e6;
}

class Ramp : public FrameSource {
public:
    int sampleRate() const override { return 44100; }
    int channels() const override { return 1; }
    std::int64_t frames() const override { return std::int64_t(1) << 40; }
    void read(std::int64_t first, std::int64_t count, float* out) override
    {
        for (std::int64_t i = 0; i < count; ++i)
            out[i] = static_cast<float>((first + i) % 1000) / 1000.0f;
    }
};

// One 10 ms block (441 frames at 44.1 kHz) through the output's callback,
// with the read-ahead in place as in steady playback.
void BM_OutputCallbackPerTenMilliseconds(benchmark::State& state)
{
    ManualAudioOutput output(441);
    FilePlayback playback(output, std::make_unique<Ramp>());
    playback.play();
    for (auto _ : state) {
        while (playback.bufferedFrames() < 441)
            std::this_thread::yield();
        const auto start = std::chrono::steady_clock::now();
        benchmark::DoNotOptimize(output.renderBlock(441).data());
        state.SetIterationTime(std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count());
    }
    state.counters["underruns"] = static_cast<double>(output.underruns());
}

BENCHMARK(BM_WaveformsOfSixteenTenMinuteTracks)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);
BENCHMARK(BM_DecodeOfTheSameTakes)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);
BENCHMARK(BM_LoadCachedOverviewsOf256Tracks)
    ->Arg(kSongFrames / 960)
    ->Arg(WaveformBuilder::maxSongBins / 256)
    ->Unit(benchmark::kMillisecond);
BENCHMARK(BM_OutputCallbackPerTenMilliseconds)->Unit(benchmark::kMicrosecond)->UseManualTime();

} // namespace
} // namespace tapegrove

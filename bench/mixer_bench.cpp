// Mixer speed:
// - the output callback for 16 channels at 48 kHz, per 10 ms block with the
//   queue's top-up beside it (target: under 2 % of a core, i.e. under 200 us);
// - building the decoded-audio cache per V-Track minute, beside decoding the
//   same take (target: within 1.1 times).
// - how long after a fader or V-Track move it is heard, per device buffer
//   size (heard_after_ms, its mean over the queue's ticks, and
//   heard_after_max_ms).
// The warm preparation has a program of its own (mixer_warm_preparation_bench).

#include "playback/manual_audio_output.h"
#include "playback/mixer_cache.h"
#include "playback/mixer_renderer.h"
#include "render/track_decoder.h"
#include "testing/synthetic_song.h"

#include <QTemporaryDir>

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <random>
#include <vector>

namespace tapegrove {
namespace {

constexpr std::int64_t kRate = 48000;

testkit::SyntheticSong songOf(int tracks, std::int64_t frames)
{
    const int blocks = static_cast<int>((frames + 2048 * 16 - 1) / (2048 * 16));
    testkit::SongBuilder builder(0);
    for (int t = 1; t <= tracks; ++t) {
        builder.take(t, testkit::randomTakePayload(blocks, static_cast<std::uint32_t>(t)));
        builder.event(
            testkit::StoredEvent{t, 1, 0, static_cast<std::uint32_t>(frames / 16), 0, static_cast<std::uint16_t>(t)});
    }
    return builder.build();
}

void BM_OutputCallbackSixteenChannelsPer10ms(benchmark::State& state)
{
    const std::int64_t frames = 10 * kRate;
    std::map<QString, CachedMixAudio> cache;
    std::mt19937 random(1);
    std::uniform_real_distribution<float> noise(-0.5f, 0.5f);
    for (int c = 1; c <= 16; ++c) {
        auto samples = std::make_shared<std::vector<float>>(static_cast<std::size_t>(frames));
        for (float& x : *samples)
            x = noise(random);
        MixerCacheEntry entry;
        entry.frames = frames;
        cache.emplace(QStringLiteral("%1-1").arg(c), CachedMixAudio(entry, samples, samples->data(), frames));
    }
    MixerState mix;
    for (int c = 0; c < 16; ++c)
        mix.channels[static_cast<std::size_t>(c)].pan = -1.0f + 2.0f * static_cast<float>(c) / 15.0f;
    ManualAudioOutput output(480);
    MixerRenderer renderer(output, kRate, frames, cache, mix);
    renderer.play(0);
    for (auto _ : state) {
        if (!renderer.running()) {
            state.PauseTiming();
            renderer.play(0);
            state.ResumeTiming();
        }
        renderer.pump();
        benchmark::DoNotOptimize(output.renderBlock(480).data());
    }
    state.SetLabel("10 ms of audio per iteration");
}
BENCHMARK(BM_OutputCallbackSixteenChannelsPer10ms)->Unit(benchmark::kMicrosecond);

// A move of a fader or a V-Track acts from the next block built, after all
// the audio already queued ahead of the playhead: that audio is how long the
// listener waits. The device (buffers of range(0) frames at 44100 Hz, one
// being heard while the next is filled) pulls on its own clock and the
// queue's timer tops up every 5 ms; at each tick the queued frames ahead of
// the playhead give the wait of a move made then.
void BM_ChangeHeardAfter(benchmark::State& state)
{
    constexpr double kRate44 = 44100;
    const std::int64_t device = state.range(0);
    const std::int64_t frames = 600 * 44100;
    auto silence = std::make_shared<std::vector<float>>(static_cast<std::size_t>(frames), 0.0f);
    std::map<QString, CachedMixAudio> cache;
    MixerCacheEntry entry;
    entry.frames = frames;
    for (int c = 1; c <= 16; ++c)
        cache.emplace(QStringLiteral("%1-1").arg(c), CachedMixAudio(entry, silence, silence->data(), frames));
    ManualAudioOutput output(device);
    output.setLatency(device);
    MixerRenderer renderer(output, kRate44, frames, cache, MixerState());
    double due = 0;
    double waited = 0;
    double longest = 0;
    std::int64_t ticks = 0;
    for (auto _ : state) {
        if (!renderer.running()) {
            state.PauseTiming();
            renderer.play(0);
            due = 0;
            state.ResumeTiming();
        }
        due += kRate44 * 0.005;
        while (static_cast<double>(output.renderedFrames()) < due + static_cast<double>(device))
            output.renderBlock(device);
        renderer.pump();
        const double wait = static_cast<double>(renderer.queuedFrame() - renderer.positionFrame()) / kRate44 * 1000;
        waited += wait;
        longest = std::max(longest, wait);
        ++ticks;
    }
    state.counters["heard_after_ms"] = waited / static_cast<double>(std::max<std::int64_t>(ticks, 1));
    state.counters["heard_after_max_ms"] = longest;
    state.counters["lookahead_blocks"] = static_cast<double>(renderer.lookahead());
    state.counters["underruns"] = static_cast<double>(output.underruns());
    state.SetLabel("one 5 ms tick of the queue per iteration");
}
BENCHMARK(BM_ChangeHeardAfter)->Arg(512)->Arg(1024)->Arg(2048)->Arg(4410)->Unit(benchmark::kMicrosecond);

const testkit::SyntheticSong& oneMinuteSong()
{
    static const testkit::SyntheticSong song = songOf(1, 60 * kRate);
    return song;
}

// Each iteration builds the cache of a one-minute V-Track from nothing (a
// fresh preparation, as when a song is first opened in the mixer) and, as the
// yardstick, decodes the same V-Track to floats with TrackDecoder::samples
// into memory faulted in beforehand; x_decode is the build's time over the
// yardstick's, summed over the iterations (target: at most 1.1).
void BM_CacheBuildPerVTrackMinute(benchmark::State& state)
{
    const testkit::SyntheticSong& song = oneMinuteSong();
    const AudioTrack& track = song.project.tracks[0];
    const std::int64_t frames = track.end() - track.start();
    std::vector<float> samples(static_cast<std::size_t>(frames), 1.0f);
    QTemporaryDir root;
    double building = 0;
    double decoding = 0;
    const auto now = [] {
        return std::chrono::duration<double>(std::chrono::steady_clock::now().time_since_epoch()).count();
    };
    for (auto _ : state) {
        MixerCache::clear(*song.image, song.project, root.path());
        double start = now();
        benchmark::DoNotOptimize(MixerCache::prepare(*song.image, song.project, root.path(), {}, {}));
        const double built = now() - start;
        building += built;
        state.SetIterationTime(built);

        std::fill(samples.begin(), samples.end(), 0.0f);
        start = now();
        TrackDecoder::samples(*song.image, song.project, track, track.start(), frames, samples);
        benchmark::DoNotOptimize(samples.data());
        decoding += now() - start;
    }
    state.counters["x_decode"] = building / decoding;
    state.counters["decode_ms"] = decoding * 1000 / static_cast<double>(state.iterations());
}
BENCHMARK(BM_CacheBuildPerVTrackMinute)->Unit(benchmark::kMillisecond)->UseManualTime();

} // namespace
} // namespace tapegrove

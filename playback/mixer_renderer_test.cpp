#include "playback/mixer_renderer.h"

#include "base/errors.h"
#include "playback/manual_audio_output.h"
#include "playback/pan_law.h"
#include "testing/allocation_count.h"
#include "testing/error_text.h"

#include <gtest/gtest.h>

#include <cmath>
#include <numbers>

namespace tapegrove {
namespace {

CachedMixAudio audioOf(std::int64_t origin, std::vector<float> samples)
{
    auto owner = std::make_shared<std::vector<float>>(std::move(samples));
    MixerCacheEntry entry;
    entry.origin = origin;
    entry.frames = std::int64_t(owner->size());
    return CachedMixAudio(entry, owner, owner->data(), std::int64_t(owner->size()));
}

QString id(int channel, int vtrack)
{
    return QStringLiteral("%1-%2").arg(channel + 1).arg(vtrack);
}

// Pulls `frames` frames in blocks of `block`, pumping before each as the
// engine's timer would; returns them interleaved. The callback must not
// allocate.
std::vector<float> pull(MixerRenderer& renderer, ManualAudioOutput& output, std::int64_t frames, std::int64_t block)
{
    std::vector<float> out;
    std::int64_t allocating = 0;
    for (std::int64_t done = 0; done < frames;) {
        renderer.pump();
        const std::int64_t n = std::min(block, frames - done);
        const std::int64_t allocations = testkit::allocationsOnThisThread();
        const std::span<const float> got = output.renderBlock(n);
        allocating += testkit::allocationsOnThisThread() != allocations;
        out.insert(out.end(), got.begin(), got.end());
        done += n;
    }
    EXPECT_EQ(allocating, 0) << "callbacks that allocated";
    return out;
}

MixerState centred()
{
    MixerState state;
    return state;
}

// Sixteen sines with a click on every channel at one frame, panned across
// the field, over a grid of rates and device block sizes: the output is the
// panned sum, sample-aligned across channels, with no shortage.
TEST(MixerRenderer, SixteenChannelsAlignedAndPannedAcrossRatesAndBlockSizes)
{
    for (const int rate : {32000, 44100, 48000}) {
        const std::int64_t frames = rate / 2;
        const std::int64_t click = rate / 4 + 3;
        std::map<QString, CachedMixAudio> cache;
        std::vector<std::vector<float>> waves(16);
        MixerState state;
        for (int c = 0; c < 16; ++c) {
            std::vector<float>& s = waves[std::size_t(c)];
            s.resize(std::size_t(frames));
            for (std::int64_t f = 0; f < frames; ++f)
                s[std::size_t(f)] = 0.05f * float(std::sin(2 * std::numbers::pi * 110.0 * (c + 1) * double(f) / rate));
            s[std::size_t(click)] = 0.5f;
            cache.emplace(id(c, 1), audioOf(0, s));
            state.channels[std::size_t(c)].pan = -1.0f + 2.0f * float(c) / 15.0f;
        }
        for (const std::int64_t block : {64, 256, 1000, 4096}) {
            SCOPED_TRACE(testing::Message() << rate << " Hz, blocks of " << block);
            ManualAudioOutput output(block);
            MixerRenderer renderer(output, rate, frames, cache, state);
            renderer.play(0);
            EXPECT_GE(renderer.lookahead(), std::max<std::int64_t>(3, (2 * block + 1023) / 1024));
            const std::vector<float> out = pull(renderer, output, frames + 2 * block, block);
            EXPECT_EQ(output.underruns(), 0);
            std::int64_t mismatches = 0;
            for (std::int64_t f = 0; f < frames; ++f) {
                float left = 0, right = 0;
                for (int c = 0; c < 16; ++c) {
                    const PanLaw::Gains g = PanLaw::gains(state.channels[std::size_t(c)].pan);
                    left += waves[std::size_t(c)][std::size_t(f)] * g.left;
                    right += waves[std::size_t(c)][std::size_t(f)] * g.right;
                }
                mismatches += std::fabs(out[std::size_t(2 * f)] - left) > 1e-6f;
                mismatches += std::fabs(out[std::size_t(2 * f + 1)] - right) > 1e-6f;
            }
            EXPECT_EQ(mismatches, 0);
            for (std::size_t i = std::size_t(2 * frames); i < out.size(); ++i)
                ASSERT_EQ(out[i], 0.0f) << "after the end";
            EXPECT_FALSE(renderer.running());
            EXPECT_EQ(renderer.positionFrame(), frames);
            EXPECT_EQ(renderer.queuedFrame(), frames);
        }
    }
}

TEST(MixerRenderer, MuteSoloAndMasterActAtOnce)
{
    std::map<QString, CachedMixAudio> cache;
    for (int c = 0; c < 16; ++c)
        cache.emplace(id(c, 1), audioOf(0, std::vector<float>(48000, float(c + 1) / 256.0f)));
    const float centre = PanLaw::gains(0).left;
    struct Case {
        const char* name;
        std::function<void(MixerState&)> change;
        std::vector<int> audible;
        float master = 1.0f;
    };
    std::vector<int> all(16);
    for (int c = 0; c < 16; ++c)
        all[std::size_t(c)] = c;
    std::vector<int> allBut5 = all;
    allBut5.erase(allBut5.begin() + 5);
    const std::vector<Case> cases = {
        {"nothing", [](MixerState&) {}, all},
        {"mute 5", [](MixerState& s) { s.channels[5].mute = true; }, allBut5},
        {"solo 5", [](MixerState& s) { s.channels[5].solo = true; }, {5}},
        {"solo 5 and 9", [](MixerState& s) { s.channels[5].solo = s.channels[9].solo = true; }, {5, 9}},
        {"solo and mute 5", [](MixerState& s) { s.channels[5].solo = s.channels[5].mute = true; }, {}},
        {"master -6 dB", [](MixerState& s) { s.masterDB = -6.0f; }, all, std::pow(10.0f, -6.0f / 20.0f)},
        {"master down", [](MixerState& s) { s.masterDB.reset(); }, all, 0.0f},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ManualAudioOutput output(256);
        MixerRenderer renderer(output, 48000, 48000, cache, centred());
        renderer.play(0);
        pull(renderer, output, 512, 256);
        MixerState state;
        c.change(state);
        renderer.setState(state);
        const std::vector<float> out = pull(renderer, output, 256, 256);
        float expected = 0;
        for (const int audible : c.audible)
            expected += float(audible + 1) / 256.0f * centre;
        EXPECT_NEAR(out[0], expected * c.master, 1e-6);
        EXPECT_NEAR(out[1], expected * c.master, 1e-6);
    }
}

// Switching V-Track or moving a fader takes effect after the queued audio,
// as a 15 ms linear ramp: no step larger than the ramp's.
TEST(MixerRenderer, LevelRampsAndVTrackCrossfadesDoNotClick)
{
    struct Case {
        const char* name;
        std::function<void(MixerState&)> change;
        float before, after;
    };
    const std::vector<Case> cases = {
        {"fader fully down", [](MixerState& s) { s.channels[0].decibels.reset(); }, 0.5f, 0.0f},
        {"fader to -6 dB", [](MixerState& s) { s.channels[0].decibels = -6.0f; }, 0.5f, 0.5f * std::pow(10.0f, -0.3f)},
        {"V-Track 2", [](MixerState& s) { s.channels[0].vtrack = 2; }, 0.5f, -0.5f},
        {"V-Track 3 (no audio)", [](MixerState& s) { s.channels[0].vtrack = 3; }, 0.5f, 0.0f},
        {"V-Track 2 and back before the next block", [](MixerState&) {}, 0.5f, 0.5f},
    };
    for (const int rate : {44100, 48000}) {
        const std::int64_t ramp = std::int64_t(rate * 0.015);
        for (const Case& c : cases) {
            SCOPED_TRACE(testing::Message() << c.name << " at " << rate);
            std::map<QString, CachedMixAudio> cache;
            cache.emplace(id(0, 1), audioOf(0, std::vector<float>(std::size_t(rate), 0.5f)));
            cache.emplace(id(0, 2), audioOf(0, std::vector<float>(std::size_t(rate), -0.5f)));
            MixerState state;
            state.channels[0].pan = -1.0f;
            ManualAudioOutput output(128);
            MixerRenderer renderer(output, rate, rate, cache, state);
            renderer.play(0);
            std::vector<float> out = pull(renderer, output, 2000, 128);
            if (std::string(c.name).find("back") != std::string::npos) {
                state.channels[0].vtrack = 2;
                renderer.setState(state);
                state.channels[0].vtrack = 1;
            }
            c.change(state);
            renderer.setState(state);
            const std::vector<float> rest = pull(renderer, output, 20000, 128);
            out.insert(out.end(), rest.begin(), rest.end());
            const float step = std::fabs(c.after - c.before) / float(ramp);
            std::int64_t between = 0;
            for (std::size_t f = 1; f < out.size() / 2; ++f) {
                const float now = out[2 * f], then = out[2 * f - 2];
                ASSERT_LE(std::fabs(now - then), step + 1e-6f) << "frame " << f;
                between += now != c.before && now != c.after;
            }
            EXPECT_EQ(out[0], c.before);
            EXPECT_NEAR(out[out.size() - 2], c.after, 1e-7);
            if (c.before != c.after) {
                EXPECT_EQ(between, ramp - 1);
            }
        }
    }
}

// A fader move is heard after the look-ahead past the playhead (three
// blocks, or two device buffers when one holds more than a block) and at
// most one block more, whatever the device already holds: not after a fixed
// quarter of a second, and without a shortage.
TEST(MixerRenderer, AChangeIsHeardWithinTheLookAheadPastThePlayhead)
{
    const struct {
        std::int64_t device;
        std::int64_t lookahead;
    } cases[] = {{256, 3}, {512, 3}, {1024, 3}, {1536, 3}, {1537, 4}, {4096, 8}};
    constexpr int kRate = 44100;
    std::map<QString, CachedMixAudio> cache{{id(0, 1), audioOf(0, std::vector<float>(4 * kRate, 0.5f))}};
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << "device buffers of " << c.device);
        MixerState state;
        state.channels[0].pan = -1.0f;
        ManualAudioOutput output(c.device);
        output.setLatency(c.device); // one buffer heard while the next is pulled
        MixerRenderer renderer(output, kRate, 4 * kRate, cache, state);
        renderer.play(0);
        EXPECT_EQ(renderer.lookahead(), c.lookahead);
        std::vector<float> out = pull(renderer, output, 16 * c.device, c.device);
        const std::int64_t heard = renderer.positionFrame();
        ASSERT_GT(heard, 0);
        state.channels[0].decibels.reset();
        renderer.setState(state);
        const std::vector<float> rest = pull(renderer, output, 16 * c.device + 16384, c.device);
        out.insert(out.end(), rest.begin(), rest.end());
        std::int64_t changed = 0;
        while (out[std::size_t(2 * changed)] == 0.5f)
            ++changed;
        EXPECT_GE(changed - heard, c.lookahead * MixerRenderer::kChunk - c.device);
        EXPECT_LE(changed - heard, (c.lookahead + 1) * MixerRenderer::kChunk);
        EXPECT_EQ(output.underruns(), 0);
    }
}

// A sound server pulls one device buffer at a time while the one before is
// still being heard. Whatever buffer it grants, the look-ahead covers two
// of them and the ring holds the look-ahead: no shortage, every sample in
// place.
TEST(MixerRenderer, AnyGrantedDeviceBufferIsFedInTime)
{
    constexpr int kRate = 48000;
    constexpr std::int64_t kFrames = 3 * kRate;
    std::vector<float> ramp(std::size_t{kFrames});
    for (std::int64_t f = 0; f < kFrames; ++f)
        ramp[std::size_t(f)] = float(f % 10007) / 10007.0f;
    const std::map<QString, CachedMixAudio> cache{{id(0, 1), audioOf(0, ramp)}};
    MixerState state;
    state.channels[0].pan = -1.0f;
    for (const std::int64_t device : {512, 4096, 8192, 8193, 12000, 16384, 65536}) {
        SCOPED_TRACE(testing::Message() << "device buffers of " << device);
        ManualAudioOutput output(device);
        output.setLatency(device);
        MixerRenderer renderer(output, kRate, kFrames, cache, state);
        renderer.play(0);
        const std::int64_t lookahead = std::max<std::int64_t>(3, (2 * device + 1023) / 1024);
        EXPECT_EQ(renderer.lookahead(), lookahead);
        std::vector<float> out;
        EXPECT_NO_THROW(out = pull(renderer, output, kFrames + 3 * device, device));
        EXPECT_EQ(output.underruns(), 0);
        if (out.size() < std::size_t(2 * kFrames))
            continue; // the pump stopped it
        std::int64_t mismatches = 0;
        for (std::int64_t f = 0; f < kFrames; ++f)
            mismatches += out[std::size_t(2 * f)] != ramp[std::size_t(f)];
        EXPECT_EQ(mismatches, 0);
        EXPECT_FALSE(renderer.running());
        EXPECT_EQ(renderer.positionFrame(), kFrames);
    }
}

// A device that claims an absurd buffer: the look-ahead stops at the
// largest buffer it covers, and the ring stays that small.
TEST(MixerRenderer, AnAbsurdDeviceBufferIsTakenAsTheLargestCovered)
{
    class Claiming : public ManualAudioOutput {
    public:
        using ManualAudioOutput::ManualAudioOutput;
        std::int64_t bufferFrames() const override { return std::int64_t{1} << 40; }
    };
    const std::map<QString, CachedMixAudio> cache{{id(0, 1), audioOf(0, std::vector<float>(48000, 0.25f))}};
    Claiming output(1024);
    MixerRenderer renderer(output, 48000, 48000, cache, MixerState());
    renderer.play(0);
    const std::int64_t largest = 2 * MixerRenderer::kLargestDeviceBuffer / MixerRenderer::kChunk;
    EXPECT_EQ(renderer.lookahead(), largest);
    EXPECT_EQ(renderer.ringSlots(), largest + 1);
    EXPECT_NO_THROW(pull(renderer, output, 60000, 1024));
    EXPECT_EQ(output.underruns(), 0);
}

TEST(MixerRenderer, SeeksPausesAndTheEnd)
{
    const std::int64_t frames = 100000;
    std::vector<float> ramp(static_cast<std::size_t>(frames));
    for (std::int64_t f = 0; f < frames; ++f)
        ramp[std::size_t(f)] = float(f) / 1.0e6f;
    std::map<QString, CachedMixAudio> cache{{id(0, 1), audioOf(0, ramp)}};
    MixerState state;
    state.channels[0].pan = -1.0f;
    ManualAudioOutput output(512);
    MixerRenderer renderer(output, 48000, frames, cache, state);

    renderer.play(-5);
    EXPECT_EQ(renderer.positionFrame(), 0);
    EXPECT_EQ(pull(renderer, output, 512, 512)[0], 0.0f);
    EXPECT_EQ(renderer.positionFrame(), 512);

    renderer.seek(30000);
    std::vector<float> out = pull(renderer, output, 512, 512);
    EXPECT_EQ(out[0], ramp[30000]);
    EXPECT_EQ(out[2 * 511], ramp[30511]);
    EXPECT_EQ(renderer.positionFrame(), 30512);

    renderer.pause();
    EXPECT_FALSE(renderer.running());
    EXPECT_EQ(renderer.positionFrame(), 30512);
    EXPECT_EQ(pull(renderer, output, 256, 256)[0], 0.0f);
    renderer.seek(70000); // while paused: moves only
    EXPECT_FALSE(renderer.running());
    EXPECT_EQ(renderer.positionFrame(), 70000);
    renderer.play(renderer.positionFrame());
    EXPECT_EQ(pull(renderer, output, 512, 512)[0], ramp[70000]);

    renderer.seek(frames + 10); // beyond the end: at the end, stopped
    EXPECT_FALSE(renderer.running());
    EXPECT_EQ(renderer.positionFrame(), frames);

    renderer.play(frames - 700);
    out = pull(renderer, output, 2048, 512);
    EXPECT_EQ(out[2 * 699], ramp[std::size_t(frames - 1)]);
    EXPECT_EQ(out[2 * 700], 0.0f);
    EXPECT_FALSE(renderer.running());
    EXPECT_EQ(renderer.positionFrame(), frames);
    EXPECT_EQ(renderer.queuedFrame(), frames);
    EXPECT_EQ(output.underruns(), 0);

    renderer.stop();
    EXPECT_EQ(renderer.positionFrame(), 0);
}

TEST(MixerRenderer, AShortageIsReportedByThePump)
{
    std::map<QString, CachedMixAudio> cache{{id(0, 1), audioOf(0, std::vector<float>(48000, 0.25f))}};
    ManualAudioOutput output(512);
    MixerRenderer renderer(output, 48000, 48000, cache, MixerState());
    renderer.play(0);
    for (int i = 0; i < 40; ++i)
        output.renderBlock(512); // the device goes on; nobody tops up
    EXPECT_EQ(testkit::errorOf([&] { renderer.pump(); }),
              QStringLiteral("O mixer não conseguiu alimentar o áudio a tempo. A reprodução foi pausada."));
    renderer.pause();
    renderer.play(renderer.positionFrame());
    EXPECT_NO_THROW(pull(renderer, output, 4096, 512));
}

TEST(MixerRenderer, MetersHoldTheLargestPeakUntilTaken)
{
    std::vector<float> loud(48000, 0.1f);
    loud[600] = -0.8f;
    std::map<QString, CachedMixAudio> cache{{id(3, 1), audioOf(0, loud)}};
    MixerState state;
    state.channels[3].pan = 1.0f;
    ManualAudioOutput output(256);
    MixerRenderer renderer(output, 48000, 48000, cache, state);
    renderer.play(0);
    pull(renderer, output, 1024, 256);
    const std::array<float, 17> peaks = renderer.takeMeters();
    EXPECT_FLOAT_EQ(peaks[3], 0.8f);
    EXPECT_FLOAT_EQ(peaks[16], 0.8f);
    EXPECT_EQ(peaks[0], 0.0f);
    EXPECT_EQ(renderer.takeStereoMeters(), (std::array<float, 2>{0.0f, 0.8f}));
    EXPECT_EQ(renderer.takeMeters(), (std::array<float, 17>{}));

    // Master down: the strips still move, the master does not.
    state.masterDB.reset();
    renderer.setState(state);
    pull(renderer, output, 256, 256);
    const std::array<float, 17> quiet = renderer.takeMeters();
    EXPECT_FLOAT_EQ(quiet[3], 0.1f);
    EXPECT_EQ(quiet[16], 0.0f);
}

TEST(MixerRenderer, RefusesAnInvalidState)
{
    ManualAudioOutput output(256);
    MixerState fifteen;
    fifteen.channels.pop_back();
    MixerState panned;
    panned.channels[2].pan = 1.5f;
    for (const MixerState& state : {fifteen, panned})
        EXPECT_EQ(testkit::errorOf([&] { MixerRenderer(output, 48000, 100, {}, state); }),
                  QStringLiteral("Estado do mixer inválido."));
    MixerRenderer renderer(output, 48000, 100, {}, MixerState());
    EXPECT_EQ(testkit::errorOf([&] { renderer.setState(panned); }), QStringLiteral("Estado do mixer inválido."));
    EXPECT_EQ(renderer.state(), MixerState());
}

// An output that cannot be opened (no sound device): the renderer's
// construction fails with its message and leaves nothing behind (the
// sanitizer build checks the meters are freed).
class UnavailableOutput : public AudioOutput {
public:
    void open(int, int, Render) override { throw ArchiveError(QStringLiteral("Nenhuma saída de áudio disponível.")); }
    void start() override {}
    void stop() override {}
    std::int64_t playedFrames() const override { return 0; }
    std::int64_t bufferFrames() const override { return 0; }
};

TEST(MixerRenderer, AnOutputThatCannotOpenFailsTheConstruction)
{
    UnavailableOutput output;
    EXPECT_EQ(testkit::errorOf([&] { MixerRenderer(output, 48000, 100, {}, MixerState()); }),
              QStringLiteral("Nenhuma saída de áudio disponível."));
}

} // namespace
} // namespace tapegrove

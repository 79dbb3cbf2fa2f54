#include "playback/manual_audio_output.h"
#include "playback/qt_audio_output.h"
#include "playback/sample_ring.h"

#include "testing/pulse_server.h"

#include <QThread>

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <numbers>
#include <thread>
#include <vector>

namespace tapegrove {
namespace {

TEST(SampleRing, KeepsOrderAcrossThreadsAndWrapAround)
{
    SampleRing ring(1000);
    constexpr int kValues = 2'000'000;
    std::thread producer([&] {
        std::vector<float> chunk(333);
        int next = 0;
        while (next < kValues) {
            const std::size_t count = std::min<std::size_t>(chunk.size(), static_cast<std::size_t>(kValues - next));
            for (std::size_t i = 0; i < count; ++i)
                chunk[i] = static_cast<float>(next + static_cast<int>(i));
            std::size_t pushed = 0;
            while (pushed < count)
                pushed += ring.push(chunk.data() + pushed, count - pushed);
            next += static_cast<int>(count);
        }
    });
    std::vector<float> out(257);
    int expected = 0;
    bool inOrder = true;
    while (expected < kValues) {
        const std::size_t got = ring.pop(out.data(), out.size());
        for (std::size_t i = 0; i < got; ++i)
            inOrder = inOrder && out[i] == static_cast<float>(expected++);
    }
    producer.join();
    EXPECT_TRUE(inOrder);
    EXPECT_EQ(ring.available(), 0u);
    EXPECT_EQ(ring.space(), 1000u);
}

TEST(ManualAudioOutput, PadsWhatTheCallbackLeavesAndCountsUnderruns)
{
    // The callback gives `supply` frames in all, then runs dry.
    std::int64_t supply = 250;
    float next = 1.0f;
    ManualAudioOutput output(128);
    output.open(44100, 2, [&](float* out, std::int64_t frames) {
        const std::int64_t given = std::min(frames, supply);
        for (std::int64_t i = 0; i < given * 2; ++i)
            out[i] = next++;
        supply -= given;
        return given;
    });
    EXPECT_TRUE(output.renderBlock(64).empty()); // not started
    output.start();

    const struct {
        std::int64_t ask;
        std::int64_t expectFilled;
        std::int64_t underruns;
    } blocks[] = {{100, 100, 0}, {128, 128, 0}, {100, 22, 1}, {64, 0, 2}, {500, 0, 3}};
    std::int64_t rendered = 0;
    float expected = 1.0f;
    for (const auto& block : blocks) {
        const std::span<const float> got = output.renderBlock(block.ask);
        const std::int64_t frames = std::min<std::int64_t>(block.ask, 128);
        ASSERT_EQ(got.size(), static_cast<std::size_t>(frames * 2));
        for (std::int64_t i = 0; i < frames * 2; ++i)
            EXPECT_EQ(got[static_cast<std::size_t>(i)], i < block.expectFilled * 2 ? expected++ : 0.0f) << i;
        rendered += frames;
        EXPECT_EQ(output.underruns(), block.underruns);
        EXPECT_EQ(output.renderedFrames(), rendered);
    }
    output.setLatency(100);
    EXPECT_EQ(output.playedFrames(), rendered - 100);

    output.stop();
    EXPECT_TRUE(output.renderBlock(64).empty());
    output.start(); // counters restart
    EXPECT_EQ(output.underruns(), 0);
    EXPECT_EQ(output.renderedFrames(), 0);
}

// A second of noise played through the sound server's
// null sink comes back sample for sample from its monitor, and the played
// position follows what was recorded.
TEST(QtAudioOutput, PlaysThroughTheSoundServer)
{
    testkit::PulseServer* server = testkit::PulseServer::shared();
    if (!server)
        GTEST_SKIP() << "no PulseAudio server could be started here";

    constexpr int kRate = 44100;
    constexpr std::int64_t kFrames = kRate; // one second, then silence
    std::vector<float> tone(static_cast<std::size_t>(kFrames * 2));
    std::uint32_t seed = 12345;
    for (std::int64_t i = 0; i < kFrames; ++i) {
        seed = seed * 1664525u + 1013904223u;
        const float value = static_cast<float>(seed >> 8) / 16777216.0f - 0.5f;
        tone[static_cast<std::size_t>(2 * i)] = value;
        tone[static_cast<std::size_t>(2 * i + 1)] = -value;
    }
    // A dropout on a loaded machine spoils the comparison; it is counted as
    // an underrun, and then the run is tried again.
    for (int attempt = 1; attempt <= 5; ++attempt) {
        std::atomic<std::int64_t> cursor{0};
        QtAudioOutput output;
        output.open(kRate, 2, [&](float* out, std::int64_t frames) {
            const std::int64_t at = cursor.load(std::memory_order_relaxed);
            const std::int64_t given = std::clamp<std::int64_t>(kFrames - at, 0, frames);
            std::memcpy(out, tone.data() + at * 2, static_cast<std::size_t>(given * 2) * sizeof(float));
            std::memset(out + given * 2, 0, static_cast<std::size_t>((frames - given) * 2) * sizeof(float));
            cursor.store(at + given, std::memory_order_relaxed);
            return frames; // silence after the noise is its end, not a shortage
        });
        std::unique_ptr<testkit::PulseServer::Recording> recording = server->record();
        ASSERT_TRUE(recording);
        output.start();
        const std::int64_t buffer = output.bufferFrames();
        EXPECT_GE(buffer, kRate * 20 / 1000);
        EXPECT_LE(buffer, kRate * 150 / 1000);
        QThread::msleep(1300);
        const std::int64_t played = output.playedFrames();
        output.stop();
        const QByteArray recorded = recording->finish();
        EXPECT_GE(played, kFrames);
        EXPECT_LE(played, output.renderedFrames());
        if (output.underruns() > 0) {
            if (attempt < 5)
                continue;
            GTEST_SKIP() << "every run had dropouts: the machine is too loaded to compare";
        }

        const testkit::PulseServer::Alignment aligned = testkit::PulseServer::align(recorded, tone, kRate / 5);
        ASSERT_TRUE(aligned.found);
        EXPECT_EQ(aligned.comparedFrames, kFrames - aligned.lostFrames) << "the recording holds less than the noise";
        EXPECT_EQ(aligned.mismatchedSamples, 0);
        break;
    }
}

} // namespace
} // namespace tapegrove

#include "playback/mixer_meter_envelope.h"
#include "playback/mixer_meter_reading.h"

#include <QSignalSpy>

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace tapegrove {
namespace {

constexpr double kFrame = 1.0 / 30.0;

MixerMeterEnvelope steady(float peak)
{
    MixerMeterEnvelope envelope;
    for (int i = 0; i < 30; ++i)
        envelope.update(peak, kFrame);
    return envelope;
}

TEST(MixerMeterEnvelope, AttackFromRest)
{
    MixerMeterEnvelope envelope;
    envelope.update(0.5f, kFrame);
    EXPECT_NEAR(envelope.level, 0.49936f, 1e-5f);
    EXPECT_EQ(envelope.held, 0.5f);
    EXPECT_EQ(envelope.holdTime, 1.0);
    EXPECT_FALSE(envelope.clipped());
}

TEST(MixerMeterEnvelope, ReleaseAndHeldPeakFall)
{
    MixerMeterEnvelope envelope = steady(0.5f);
    EXPECT_NEAR(envelope.level, 0.5f, 1e-6f);
    for (int i = 0; i < 30; ++i)
        envelope.update(0.0f, kFrame);
    EXPECT_NEAR(envelope.level, 0.025059f, 2e-5f); // 26 dB down
    EXPECT_NEAR(envelope.held, 0.5f, 1e-4f);       // still held
    for (int i = 0; i < 30; ++i)
        envelope.update(0.0f, kFrame);
    EXPECT_NEAR(envelope.held, 0.09976f, 1e-4f); // 14 dB down after the hold
    EXPECT_NEAR(envelope.level, 0.001256f, 2e-6f);
}

TEST(MixerMeterEnvelope, StepsAndPeaksOutOfRange)
{
    // (elapsed, the step it counts as): one release step from 0.5 shows it.
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const struct {
        double elapsed;
        double step;
    } steps[] = {{5.0, 0.2}, {0.2, 0.2}, {0.0, 0.001}, {-1.0, 0.001}, {nan, 0.001}, {0.05, 0.05}};
    for (const auto& row : steps) {
        MixerMeterEnvelope envelope = steady(0.5f);
        envelope.update(0.0f, row.elapsed);
        SCOPED_TRACE(row.elapsed);
        EXPECT_NEAR(envelope.level, 0.5f * std::pow(10.0f, static_cast<float>(-26.0 * row.step / 20.0)), 1e-6f);
        EXPECT_NEAR(envelope.holdTime, 1.0 - row.step, 1e-12);
    }

    const float silenceLike[] = {-0.3f, std::numeric_limits<float>::infinity(), -std::numeric_limits<float>::infinity(),
                                 std::numeric_limits<float>::quiet_NaN(), -0.0f};
    for (const float peak : silenceLike) {
        MixerMeterEnvelope envelope = steady(0.5f);
        MixerMeterEnvelope silent = envelope;
        envelope.update(peak, kFrame);
        silent.update(0.0f, kFrame);
        EXPECT_EQ(envelope, silent) << peak;
        EXPECT_FALSE(envelope.clipped()) << peak;
    }
}

TEST(MixerMeterEnvelope, ClipLampStaysLitForOneSecond)
{
    const struct {
        float peak;
        bool lit;
    } rows[] = {{1.0f, true}, {1.5f, true}, {0.999f, false}};
    for (const auto& row : rows) {
        MixerMeterEnvelope envelope;
        envelope.update(row.peak, kFrame);
        EXPECT_EQ(envelope.clipped(), row.lit) << row.peak;
        int litFrames = 0;
        for (int i = 0; i < 60; ++i) {
            envelope.update(0.0f, 0.125); // exact in binary
            litFrames += envelope.clipped() ? 1 : 0;
        }
        // 1 s of lamp: lit after the 1st to 7th further step, out at the 8th.
        EXPECT_EQ(litFrames, row.lit ? 7 : 0) << row.peak;
    }
}

TEST(MixerMeterEnvelope, Floor)
{
    MixerMeterEnvelope tiny;
    tiny.update(5e-5f, kFrame);
    EXPECT_EQ(tiny.level, 0.0f);
    EXPECT_EQ(tiny.held, 5e-5f);

    // A falling level reads 0 once it would drop below -80 dB.
    MixerMeterEnvelope falling = steady(0.01f);
    for (int i = 0; i < 100 && falling.level > 0.0f; ++i) {
        falling.update(0.0f, kFrame);
        EXPECT_TRUE(falling.level == 0.0f || falling.level >= 1e-4f) << falling.level;
    }
    EXPECT_EQ(falling.level, 0.0f);
}

// The envelope follows the same time course whatever the block size: fed the
// peaks of blocks of a steady 0.5 then silence, it matches the closed forms of
// attack, release, hold and held-peak fall at every block boundary.
TEST(MixerMeterEnvelope, EnvelopesOverBlockSizes)
{
    const int rates[] = {44100, 48000};
    const int blockSizes[] = {64, 100, 256, 441, 512, 1024, 2048, 4096, 8192};
    constexpr double kLoud = 0.6; // seconds of signal
    constexpr double kTotal = 2.0;
    for (const int rate : rates) {
        for (const int block : blockSizes) {
            SCOPED_TRACE(testing::Message() << rate << " Hz, " << block << " frames");
            const double dt = static_cast<double>(block) / rate;
            MixerMeterEnvelope envelope;
            // The signal lasts whole blocks; its first block clips.
            const auto loudBlocks = static_cast<std::int64_t>(std::ceil(kLoud * rate / block));
            const double loudEnd = static_cast<double>(loudBlocks * block) / rate;
            const std::int64_t clipBlock = 0;
            const double clipAt = static_cast<double>(clipBlock * block) / rate;
            bool sawClip = false;
            for (std::int64_t n = 0; static_cast<double>(n * block) / rate < kTotal; ++n) {
                const float peak = n < loudBlocks ? (n == clipBlock ? 1.0f : 0.5f) : 0.0f;
                envelope.update(peak, dt);
                sawClip = sawClip || envelope.clipped();
                const double t = static_cast<double>((n + 1) * block) / rate; // at the block's end
                if (n < loudBlocks && t > 0.4) {
                    // Back from the clip (26 dB/s) onto the steady level.
                    EXPECT_NEAR(envelope.level, 0.5f, 0.5f * 1e-4f) << t;
                } else if (n >= loudBlocks) {
                    const double quiet = t - loudEnd;
                    const double level = 0.5 * std::pow(10.0, -26.0 * quiet / 20.0);
                    EXPECT_NEAR(envelope.level, level < 1e-4 ? 0.0 : level, 1e-5 + level * 1e-4) << t;
                    // The clipping block's full-scale peak is the one held.
                    const double sinceClip = t - (clipAt + dt);
                    const double held = sinceClip <= 1.0 ? 1.0 : std::pow(10.0, -14.0 * (sinceClip - 1.0) / 20.0);
                    EXPECT_NEAR(envelope.held, std::max(held, level), 1e-4 * held) << t;
                }
                // The clip lamp is lit for one second from the clipping block.
                const double sinceClip = t - (clipAt + dt);
                // (At exactly one second, rounding of the countdown decides.)
                if (sinceClip >= 0.0 && std::fabs(sinceClip - 1.0) > 1e-6) {
                    EXPECT_EQ(envelope.clipped(), sinceClip < 1.0) << t;
                }
            }
            EXPECT_TRUE(sawClip);
        }
    }
}

TEST(MixerMeterReading, PublishesRealChangesOnly)
{
    MixerMeterReading reading;
    QSignalSpy changed(&reading, &MixerMeterReading::envelopeChanged);

    reading.update(0.0f, kFrame); // silence at rest
    EXPECT_EQ(changed.count(), 0);

    reading.update(0.5f, kFrame);
    EXPECT_EQ(changed.count(), 1);
    EXPECT_NEAR(reading.peak(), 0.49936f, 1e-5f);
    EXPECT_EQ(reading.heldPeak(), 0.5f);
    EXPECT_FALSE(reading.clipped());

    reading.update(1.0f, kFrame);
    EXPECT_TRUE(reading.clipped());
    EXPECT_EQ(changed.count(), 2);

    reading.reset();
    EXPECT_EQ(changed.count(), 3);
    EXPECT_EQ(reading.envelope(), MixerMeterEnvelope());
    reading.reset(); // already at rest: still announced
    EXPECT_EQ(changed.count(), 4);
    reading.update(0.0f, kFrame);
    reading.update(0.0f, kFrame);
    EXPECT_EQ(changed.count(), 4);
}

} // namespace
} // namespace tapegrove

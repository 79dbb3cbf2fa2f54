#include "playback/file_playback.h"

#include "base/errors.h"
#include "playback/manual_audio_output.h"

#include <QDeadlineTimer>
#include <QThread>

#include <gtest/gtest.h>

namespace tapegrove {
namespace {

// Frames in memory; frame i of channel c is i + c / 4 (exact in float), so a
// block tells where it came from. It can refuse to read from one frame on.
class MemorySource : public FrameSource {
public:
    MemorySource(int channels, std::int64_t frames, std::int64_t failFrom = -1)
        : m_channels(channels), m_frames(frames), m_failFrom(failFrom)
    {}
    int sampleRate() const override { return 1000; }
    int channels() const override { return m_channels; }
    std::int64_t frames() const override { return m_frames; }
    void read(std::int64_t first, std::int64_t count, float* out) override
    {
        if (m_failFrom >= 0 && first + count > m_failFrom)
            throw ArchiveError(QStringLiteral("WAV truncado."));
        for (std::int64_t i = 0; i < count; ++i) {
            for (int c = 0; c < m_channels; ++c)
                out[i * m_channels + c] = value(first + i, c);
        }
    }
    static float value(std::int64_t frame, int channel) { return static_cast<float>(frame + 1) + channel / 4.0f; }

private:
    int m_channels;
    std::int64_t m_frames;
    std::int64_t m_failFrom;
};

bool waitFor(const std::function<bool()>& done, int milliseconds = 10000)
{
    QDeadlineTimer deadline(milliseconds);
    while (!done()) {
        if (deadline.hasExpired())
            return false;
        QThread::usleep(200);
    }
    return true;
}

// Gives the feeder the time a device's period would give it to refill.
void settle(const FilePlayback& playback, std::int64_t frames)
{
    waitFor([&] { return playback.primed() && playback.bufferedFrames() >= frames; }, 200);
}

// Pulls blocks of `block` frames until `frames` are collected; returns the
// interleaved samples.
std::vector<float> pullFrames(ManualAudioOutput& output, const FilePlayback& playback, std::int64_t frames,
                              std::int64_t block)
{
    std::vector<float> out;
    while (static_cast<std::int64_t>(out.size()) < frames * 2) {
        const std::int64_t ask = std::min(block, frames - static_cast<std::int64_t>(out.size()) / 2);
        settle(playback, ask);
        const std::span<const float> got = output.renderBlock(ask);
        out.insert(out.end(), got.begin(), got.end());
    }
    return out;
}

TEST(FilePlayback, PlaysMonoAndStereoWholeOverBlockSizes)
{
    const int blockSizes[] = {1, 64, 441, 1000, 2048};
    for (const int channels : {1, 2}) {
        for (const int block : blockSizes) {
            SCOPED_TRACE(testing::Message() << channels << " channels, blocks of " << block);
            ManualAudioOutput output(4096);
            constexpr std::int64_t kFrames = 3000; // 3 s at 1000 Hz
            FilePlayback playback(output, std::make_unique<MemorySource>(channels, kFrames));
            EXPECT_EQ(playback.duration(), 3.0);
            ASSERT_TRUE(waitFor([&] { return playback.primed(); }));
            ASSERT_TRUE(playback.play());
            std::vector<float> heard;
            while (static_cast<std::int64_t>(heard.size()) < (kFrames + 100) * 2) {
                const std::int64_t left = kFrames - static_cast<std::int64_t>(heard.size()) / 2;
                if (left > 0)
                    settle(playback, std::min<std::int64_t>(block, left));
                const std::span<const float> got = output.renderBlock(block);
                heard.insert(heard.end(), got.begin(), got.end());
            }
            ASSERT_GE(heard.size(), static_cast<std::size_t>(kFrames * 2));
            std::int64_t wrong = 0;
            for (std::int64_t i = 0; i < kFrames; ++i) {
                for (int c = 0; c < 2; ++c)
                    wrong +=
                        heard[static_cast<std::size_t>(2 * i + c)] != MemorySource::value(i, channels == 1 ? 0 : c);
            }
            EXPECT_EQ(wrong, 0);
            for (std::size_t i = kFrames * 2; i < heard.size(); ++i)
                EXPECT_EQ(heard[i], 0.0f);
            EXPECT_TRUE(playback.finished());
            EXPECT_DOUBLE_EQ(playback.currentTime(), 3.0);
            EXPECT_EQ(output.underruns(), 0);
        }
    }
}

TEST(FilePlayback, CurrentTimeFollowsWhatTheDevicePlayed)
{
    ManualAudioOutput output(512);
    FilePlayback playback(output, std::make_unique<MemorySource>(1, 5000));
    ASSERT_TRUE(waitFor([&] { return playback.primed(); }));
    EXPECT_EQ(playback.currentTime(), 0.0);
    ASSERT_TRUE(playback.play());
    output.setLatency(300); // frames queued in the device
    for (int i = 0; i < 4; ++i) {
        settle(playback, 250);
        output.renderBlock(250);
    }
    EXPECT_DOUBLE_EQ(playback.currentTime(), 0.7); // 1000 handed over, 700 heard

    // Paused: silence, not counted as a shortage; the time stops where the
    // last sound ends.
    playback.pause();
    const std::vector<float> quiet = pullFrames(output, playback, 600, 200);
    EXPECT_TRUE(std::all_of(quiet.begin(), quiet.end(), [](float v) { return v == 0.0f; }));
    EXPECT_EQ(output.underruns(), 0);
    EXPECT_DOUBLE_EQ(playback.currentTime(), 1.0);
    // Resumed: the next frame follows on.
    ASSERT_TRUE(playback.play());
    const std::vector<float> more = pullFrames(output, playback, 10, 10);
    EXPECT_EQ(more[0], MemorySource::value(1000, 0));
}

TEST(FilePlayback, SeekRefillsFromTheNewPlace)
{
    ManualAudioOutput output(512);
    FilePlayback playback(output, std::make_unique<MemorySource>(2, 5000));
    ASSERT_TRUE(waitFor([&] { return playback.primed(); }));
    ASSERT_TRUE(playback.play());
    pullFrames(output, playback, 300, 100);

    const struct {
        double seconds;
        std::int64_t frame;
    } rows[] = {{2.5, 2500}, {-4.0, 0}, {1000.0, 5000}, {std::nan(""), 0}, {0.0004, 0}, {4.9996, 5000}, {1.2345, 1235}};
    for (const auto& row : rows) {
        SCOPED_TRACE(row.seconds);
        playback.setCurrentTime(row.seconds);
        EXPECT_DOUBLE_EQ(playback.currentTime(), row.frame / 1000.0); // at once, before any block
        ASSERT_TRUE(waitFor([&] { return playback.primed(); }));
        const std::vector<float> heard = pullFrames(output, playback, 20, 20);
        if (row.frame < 5000) {
            EXPECT_EQ(heard[0], MemorySource::value(row.frame, 0));
            EXPECT_EQ(heard[1], MemorySource::value(row.frame, 1));
        } else {
            EXPECT_EQ(heard[0], 0.0f);
            EXPECT_TRUE(playback.finished());
        }
    }
    EXPECT_EQ(output.underruns(), 0);
}

TEST(FilePlayback, ReadFailureIsReportedAndPlaysWhatCameBefore)
{
    ManualAudioOutput output(4096);
    FilePlayback playback(output, std::make_unique<MemorySource>(1, 10000, 5000));
    ASSERT_TRUE(waitFor([&] { return playback.primed(); }));
    ASSERT_TRUE(playback.play());
    std::vector<float> heard;
    for (int i = 0; i < 20; ++i) {
        settle(playback, 500);
        const std::span<const float> got = output.renderBlock(500);
        heard.insert(heard.end(), got.begin(), got.end());
    }
    ASSERT_TRUE(playback.failure());
    EXPECT_EQ(*playback.failure(), QStringLiteral("WAV truncado."));
    // Whole chunks before the bad one were played, then silence.
    std::int64_t played = 0;
    while (played * 2 < static_cast<std::int64_t>(heard.size()) && heard[static_cast<std::size_t>(played * 2)] != 0.0f)
        ++played;
    EXPECT_GT(played, 0);
    EXPECT_LE(played, 5000);
    EXPECT_EQ(heard[static_cast<std::size_t>((played - 1) * 2)], MemorySource::value(played - 1, 0));
}

TEST(FilePlayback, ALostDeviceIsReportedAndPlayStartsANewStream)
{
    ManualAudioOutput output(4096);
    FilePlayback playback(output, std::make_unique<MemorySource>(1, 5000));
    ASSERT_TRUE(waitFor([&] { return playback.primed(); }));
    EXPECT_FALSE(playback.outputFailed()); // not started yet
    ASSERT_TRUE(playback.play());
    pullFrames(output, playback, 1000, 250);
    EXPECT_FALSE(playback.outputFailed());

    output.loseDevice();
    EXPECT_TRUE(playback.outputFailed());
    EXPECT_TRUE(output.renderBlock(100).empty()); // nothing pulls any more
    EXPECT_FALSE(playback.finished());

    // A new stream goes on from what was heard.
    ASSERT_TRUE(playback.play());
    EXPECT_FALSE(playback.outputFailed());
    EXPECT_TRUE(output.running());
    const std::vector<float> more = pullFrames(output, playback, 10, 10);
    EXPECT_EQ(more[0], MemorySource::value(1000, 0));
}

TEST(FilePlayback, UnsupportedSourceIsRefused)
{
    ManualAudioOutput output;
    EXPECT_THROW(FilePlayback(output, std::make_unique<MemorySource>(3, 100)), ArchiveError);
}

} // namespace
} // namespace tapegrove

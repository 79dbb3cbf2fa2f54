#pragma once

#include "playback/audio_output.h"

#include <atomic>
#include <span>
#include <vector>

namespace tapegrove {

// An output without a device: the caller (a test or a benchmark) pulls each
// block itself and sees exactly what a device would have been given.
class ManualAudioOutput : public AudioOutput {
public:
    // `maxBlock`: the largest block a test will ask for; buffers are made once.
    explicit ManualAudioOutput(std::int64_t maxBlock = 8192) : m_maxBlock(maxBlock) {}

    void open(int sampleRate, int channels, Render render) override;
    void start() override;
    void stop() override;
    std::int64_t playedFrames() const override;
    std::int64_t bufferFrames() const override { return m_maxBlock; }

    // Pulls one block of up to maxBlock frames (none while stopped) and
    // returns it, interleaved; valid until the next call.
    std::span<const float> renderBlock(std::int64_t frames);
    // Frames pulled but not yet counted as played, as a device's queue.
    void setLatency(std::int64_t frames) { m_latency = frames; }
    bool running() const { return m_running.load(std::memory_order_acquire); }
    // The device goes away: it reports the failure and pulls nothing more.
    void loseDevice();

private:
    std::int64_t m_maxBlock;
    std::int64_t m_latency = 0;
    // Started and stopped on the engine's queue, pulled from the test's thread.
    std::atomic<bool> m_running{false};
    std::vector<float> m_block;
};

} // namespace tapegrove

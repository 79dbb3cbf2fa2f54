/*
 * Implements a device-free output that fills one reusable interleaved buffer whenever the caller
 * pulls a block, and counts frames as played after a fixed latency.
 */
#include "playback/manual_audio_output.h"

#include <algorithm>

namespace tapegrove {

void ManualAudioOutput::open(int sampleRate, int channels, Render render)
{
    m_running = false;
    setFormat(sampleRate, channels, std::move(render));
    m_block.assign(static_cast<std::size_t>(m_maxBlock * channels), 0.0f);
}

void ManualAudioOutput::start()
{
    resetCounters();
    m_running = true;
}

void ManualAudioOutput::stop()
{
    m_running = false;
}

void ManualAudioOutput::loseDevice()
{
    m_running = false;
    reportFailure();
}

std::int64_t ManualAudioOutput::playedFrames() const
{
    // A latency of 256 with only 100 frames rendered counts 0 frames played, never a negative
    // number.
    return std::max<std::int64_t>(renderedFrames() - m_latency, 0);
}

std::span<const float> ManualAudioOutput::renderBlock(std::int64_t frames)
{
    frames = std::clamp<std::int64_t>(frames, 0, m_maxBlock);
    if (!m_running || channels() <= 0)
        return {};
    pull(m_block.data(), frames);
    return {m_block.data(), static_cast<std::size_t>(frames * channels())};
}

} // namespace tapegrove

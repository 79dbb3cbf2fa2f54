#include "playback/audio_output.h"

#include <algorithm>
#include <cstring>

namespace tapegrove {

void AudioOutput::setFormat(int sampleRate, int channels, Render render)
{
    m_sampleRate = sampleRate;
    m_channels = channels;
    m_render = std::move(render);
    resetCounters();
}

void AudioOutput::resetCounters()
{
    m_rendered.store(0, std::memory_order_release);
    m_underruns.store(0, std::memory_order_release);
    m_failed.store(false, std::memory_order_release);
}

void AudioOutput::pull(float* out, std::int64_t frames)
{
    if (frames <= 0)
        return;
    std::int64_t filled = m_render ? m_render(out, frames) : 0;
    filled = std::clamp<std::int64_t>(filled, 0, frames);
    if (filled < frames) {
        std::memset(out + filled * m_channels, 0,
                    static_cast<std::size_t>((frames - filled) * m_channels) * sizeof(float));
        m_underruns.fetch_add(1, std::memory_order_acq_rel);
    }
    m_rendered.fetch_add(frames, std::memory_order_acq_rel);
}

} // namespace tapegrove

#pragma once

#include <atomic>
#include <cstdint>
#include <functional>

namespace tapegrove {

// One stream of float frames to a sound device. The device pulls: `render`
// runs on the audio thread and must not lock, allocate or touch files; it
// fills interleaved frames (`channels` floats each) from buffers prepared
// elsewhere and says how many it filled. The rest of the block is padded with
// silence and counted as an underrun.
class AudioOutput {
public:
    // (destination, frames wanted) -> frames filled, 0 to frames wanted.
    using Render = std::function<std::int64_t(float* out, std::int64_t frames)>;

    virtual ~AudioOutput() = default;

    // Prepares a stream at this rate and channel count; throws ArchiveError
    // when no device takes it. Reopening replaces the previous stream.
    virtual void open(int sampleRate, int channels, Render render) = 0;
    // Starts pulling; counters restart from 0.
    virtual void start() = 0;
    // Stops pulling; what was played so far stays counted.
    virtual void stop() = 0;

    // Frames the device has really played since start().
    virtual std::int64_t playedFrames() const = 0;
    // Frames of the device's buffer, as it granted them.
    virtual std::int64_t bufferFrames() const = 0;

    // Frames handed to the device since start() (played or still queued).
    std::int64_t renderedFrames() const { return m_rendered.load(std::memory_order_acquire); }
    // Blocks that `render` could not fill since start().
    std::int64_t underruns() const { return m_underruns.load(std::memory_order_acquire); }
    // The device went away or broke since start() (unplugged, sound server
    // gone): nothing more will be played until the next start().
    bool failed() const { return m_failed.load(std::memory_order_acquire); }
    int sampleRate() const { return m_sampleRate; }
    int channels() const { return m_channels; }

protected:
    void setFormat(int sampleRate, int channels, Render render);
    void resetCounters();
    // One block for the device: the render callback, then silence for what
    // it left. Audio thread only.
    void pull(float* out, std::int64_t frames);
    // A shortage the device itself reported.
    void countUnderrun() { m_underruns.fetch_add(1, std::memory_order_acq_rel); }
    // The device stopped for good; any thread.
    void reportFailure() { m_failed.store(true, std::memory_order_release); }

private:
    Render m_render;
    int m_sampleRate = 0;
    int m_channels = 0;
    std::atomic<std::int64_t> m_rendered{0};
    std::atomic<std::int64_t> m_underruns{0};
    std::atomic<bool> m_failed{false};
};

} // namespace tapegrove

#pragma once

#include "playback/audio_output.h"
#include "playback/frame_source.h"
#include "playback/sample_ring.h"

#include <QString>

#include <array>
#include <atomic>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <optional>
#include <thread>
#include <vector>

namespace tapegrove {

// Plays one source as stereo through an output: a feeder thread reads ahead
// into a ring, the output's callback takes from it. The stream keeps running
// through pause (silence) and seek (the ring is refilled from the new place);
// the current time follows what the device has really played. A mono source
// sounds on both sides at full level. Called from one thread (the main one).
class FilePlayback {
public:
    // Opens the output at the source's rate, two channels; throws ArchiveError.
    FilePlayback(AudioOutput& output, std::unique_ptr<FrameSource> source);
    ~FilePlayback();
    FilePlayback(const FilePlayback&) = delete;
    FilePlayback& operator=(const FilePlayback&) = delete;

    // Starts (or resumes) playing; false when the device would not start.
    bool play();
    void pause();
    bool playing() const { return m_playing.load(std::memory_order_acquire); }

    double duration() const;
    // Seconds into the source of what is heard now.
    double currentTime() const;
    // Moves to `seconds` (clamped to the source).
    void setCurrentTime(double seconds);
    // Everything up to the last frame has been heard.
    bool finished() const;
    // Stops the device (after the end, or to release it); play() restarts it.
    void halt();
    // The read-ahead for the current place is in the ring (or the source
    // ended or failed).
    bool primed() const;
    // Frames read ahead and waiting for the device.
    std::int64_t bufferedFrames() const { return static_cast<std::int64_t>(m_ring.available() / 2); }
    // The feeder could not read the source; its message.
    std::optional<QString> failure() const;
    // The device stopped under the running stream (lost mid-file): nothing
    // more is heard until play() starts a new stream.
    bool outputFailed() const { return m_outputRunning && m_output.failed(); }

private:
    static constexpr std::size_t kHistory = 256;
    static constexpr std::int64_t kChunk = 2048;

    std::int64_t render(float* out, std::int64_t frames);
    void feed();
    void remember(std::int64_t fileFrame, std::int64_t count);
    std::int64_t heardFrame() const;

    AudioOutput& m_output;
    std::unique_ptr<FrameSource> m_source;
    const std::int64_t m_frames;
    const int m_rate;
    SampleRing m_ring;
    bool m_outputRunning = false;

    // Seeks: the main thread names a frame and a new request number; the
    // callback takes it up, the feeder refills and marks the request ready.
    std::atomic<std::int64_t> m_seekFrame{0};
    std::atomic<std::uint64_t> m_request{0};
    std::atomic<std::uint64_t> m_ready{~std::uint64_t{0}}; // nothing read ahead yet
    std::atomic<bool> m_callbackBusy{false};
    std::atomic<bool> m_playing{false};
    std::atomic<bool> m_quit{false};
    std::atomic<bool> m_failed{false};

    // Callback side.
    std::uint64_t m_taken = 0; // the request the callback last took up
    std::atomic<std::int64_t> m_playFrame{0};
    std::atomic<std::uint64_t> m_takenRequest{0};

    // What was handed to the device at which output frame: (output frame,
    // source frame, frames of the source in that block), newest last.
    struct Mark {
        std::atomic<std::int64_t> output{0};
        std::atomic<std::int64_t> source{0};
        std::atomic<std::int64_t> count{0};
    };
    std::array<Mark, kHistory> m_history;
    std::atomic<std::uint64_t> m_marks{0};
    std::atomic<std::int64_t> m_outputFrame{0};

    mutable std::mutex m_mutex; // the failure text and the feeder's wake-up
    std::condition_variable m_wake;
    QString m_failure;
    std::thread m_feeder;
};

} // namespace tapegrove

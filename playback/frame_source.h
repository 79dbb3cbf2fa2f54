#pragma once

#include <cstdint>

namespace tapegrove {

// Audio frames to play, read off the audio thread: a file, or samples in
// memory for tests.
class FrameSource {
public:
    virtual ~FrameSource() = default;
    virtual int sampleRate() const = 0;
    virtual int channels() const = 0; // 1 or 2
    virtual std::int64_t frames() const = 0;
    // Frames [first, first + count) as interleaved floats into `out`; throws
    // ArchiveError when they cannot be read.
    virtual void read(std::int64_t first, std::int64_t count, float* out) = 0;
};

} // namespace tapegrove

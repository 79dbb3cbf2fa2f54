#pragma once

// Internal to render/.

#include "render/take_stream.h"

#include <cstddef>
#include <cstdint>
#include <vector>

namespace tapegrove {

// A V-Track's timeline window as it sounds, without rendering it: which
// stretches play which stretch of which take and which are silent, after
// every event has been placed (a later event over an earlier one) and every
// damaged stretch silenced. The samples are exactly those
// AudioExporter::renderMono gives for the same window; an export decodes them
// from here a chunk at a time, so neither the window nor a whole take ever
// needs a buffer of its own. The image, project and track must outlive it.
class TrackLayout {
public:
    // Reads the takes the track plays and throws as renderMono does
    // (cancellation is polled before each event); decoding waits for copy().
    TrackLayout(const ArchiveImage& image, const MusicProject& project, const AudioTrack& track, std::int64_t origin,
                std::int64_t frames, const CancelCheck& cancelled = {}, RenderScratch* scratch = nullptr);

    // `count` samples from window sample `first` on: take `take`'s samples
    // from `takeFirst` on, or silence when `take` is kSilence.
    struct Piece {
        static constexpr int kSilence = -1;
        std::int64_t first = 0;
        std::int64_t count = 0;
        int take = kSilence;
        std::int64_t takeFirst = 0;
    };

    // In order, without gaps or overlaps, over the whole window; neighbours
    // never continue each other (two silences, or one stretch of a take).
    const std::vector<Piece>& pieces() const { return m_pieces; }

    std::int64_t frames() const { return m_frames; }
    int width() const { return m_width; }
    // Samples the decoder clamped, as in RenderedTrack; decodes whatever of
    // the takes no copy has reached, to count it.
    std::int64_t clamped() { return m_takes.clamped(); }

    // Writes samples [first, first + count) of the window to `out`, each
    // sample `stride` bytes after the one before (width for packed mono,
    // twice the width for one channel of interleaved stereo). Throws
    // ArchiveError if a take cannot be decoded.
    void copy(std::int64_t first, std::int64_t count, char* out, std::ptrdiff_t stride);

private:
    TakeStreams m_takes;
    RenderScratch* m_scratch;
    int m_width;
    std::int64_t m_frames;
    std::vector<Piece> m_pieces;
    LargeBufferRef m_spread; // decoded samples on their way into a strided copy
};

} // namespace tapegrove

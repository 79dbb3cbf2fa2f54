#pragma once

// Internal to render/.

#include "render/take_cache.h"

#include <cstddef>
#include <cstdint>
#include <vector>

namespace tapegrove {

// A V-Track's timeline window as it sounds, without rendering it: which
// stretches play which decoded samples and which are silent, after every
// event has been placed (a later event over an earlier one) and every damaged
// stretch silenced. The samples are exactly those AudioExporter::renderMono
// gives for the same window; an export writes them from here piece by piece,
// straight from the decoded takes, so the window never needs a buffer of its
// own. Holds the decoded takes; the image, project and track must outlive it.
class TrackLayout {
public:
    // Decodes the takes the track plays and throws as renderMono does
    // (cancellation is polled before each event).
    TrackLayout(const ArchiveImage& image, const MusicProject& project, const AudioTrack& track, std::int64_t origin,
                std::int64_t frames, const CancelCheck& cancelled = {}, RenderScratch* scratch = nullptr);

    // `count` samples from window sample `first` on: `samples` points at
    // them, or is null for silence.
    struct Piece {
        std::int64_t first = 0;
        std::int64_t count = 0;
        const char* samples = nullptr;
    };

    // In order, without gaps or overlaps, over the whole window; neighbours
    // never continue each other (two silences, or one stretch of memory).
    const std::vector<Piece>& pieces() const { return m_pieces; }

    std::int64_t frames() const { return m_frames; }
    int width() const { return m_width; }
    // Samples the decoder clamped, as in RenderedTrack.
    std::int64_t clamped() const { return m_takes.clamped(); }

    // Writes samples [first, first + count) of the window to `out`, each
    // sample `stride` bytes after the one before (width for packed mono,
    // twice the width for one channel of interleaved stereo).
    void copy(std::int64_t first, std::int64_t count, char* out, std::ptrdiff_t stride) const;

private:
    TakeCache m_takes;
    int m_width;
    std::int64_t m_frames;
    std::vector<Piece> m_pieces;
};

} // namespace tapegrove

#pragma once

// Decoding the takes of one V-Track rendering. Internal to render/.

#include "render/audio_exporter.h"

#include <cstdint>
#include <map>

namespace tapegrove {

// A buffer for `count` samples of `width` bytes (and `extra` samples more,
// beyond what a refusal counts), from `scratch` when given. Event lists come
// from disc data and can ask for billions of samples: a rendering that cannot
// be held is refused with "Trecho grande demais para renderizar: N amostras."
// instead of failing the allocation.
LargeBufferRef allocateSamples(std::int64_t count, int width, RenderScratch* scratch, std::int64_t extra = 0);

// The samples of `take` a rendering of `track` decodes: the smaller of the
// take's capacity and the farthest sample any event of the track plays from
// it.
std::int64_t decodeLength(const MusicProject& project, const AudioTrack& track, const ArchiveRecord& take);

// One take decoded from its first sample on.
struct DecodedTake {
    LargeBufferRef memory;
    std::int64_t samples = 0;
};

// The decoded-take cache of one rendering: each take once, from its first
// sample up to the farthest sample any event of the track plays. Holds
// references to its arguments: they must outlive it.
class TakeCache {
public:
    TakeCache(const ArchiveImage& image, const MusicProject& project, const AudioTrack& track, RenderScratch* scratch);
    TakeCache(const TakeCache&) = delete;
    TakeCache& operator=(const TakeCache&) = delete;

    const DecodedTake& decoded(const ArchiveRecord& take);

    std::int64_t decodeLength(const ArchiveRecord& take) const
    {
        return tapegrove::decodeLength(m_project, m_track, take);
    }

    // True when no other event of the track plays this event's take.
    bool playedOnlyBy(const AudioEvent& event) const { return m_plays.at(event.take) == 1; }

    // Decodes the take's first `count` samples into `destination`; on success
    // every one of them is written. Throws ArchiveError "Falha RDAC N em <take>.".
    void decodeInto(const ArchiveRecord& take, char* destination, std::int64_t count);

    // Samples clamped by every decoding so far.
    std::int64_t clamped() const { return m_clamped; }

private:
    const ArchiveImage& m_image;
    const MusicProject& m_project;
    const AudioTrack& m_track;
    RenderScratch* const m_scratch;
    const int m_width;
    std::map<QString, DecodedTake> m_cache;
    std::map<QString, int> m_plays; // events per take
    std::int64_t m_clamped = 0;
};

} // namespace tapegrove

#pragma once

#include "playback/mixer_cache.h"

#include <cstdint>

namespace tapegrove {

// One channel's samples for one block of the mixer, from the decoded-audio
// cache, with a linear crossfade when the channel has just switched V-Track.
namespace MixerBlocks {

// Which of the two sources could not give its samples (a cache file cut
// short or unreadable since it was opened); each counts as silence.
struct Unreadable {
    bool previous = false;
    bool next = false;
};

// Writes `frames` samples of song frames [start, start + frames) into `out`:
// the `next` V-Track's samples (silence outside its cached stretch or without
// one), and over the first `fade` samples x · next + (1 − x) · previous with
// x = (i + 1) / fade in single precision. `scratch` holds at least
// min(fade, frames) floats for the previous V-Track's samples. Allocates
// nothing.
Unreadable fill(float* out, std::int64_t frames, std::int64_t start, const CachedMixAudio* previous,
                const CachedMixAudio* next, std::int64_t fade, float* scratch);

} // namespace MixerBlocks
} // namespace tapegrove

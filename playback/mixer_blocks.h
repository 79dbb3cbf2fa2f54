#pragma once

#include "playback/mixer_cache.h"

#include <cstdint>

namespace tapegrove {

// One channel's samples for one block of the mixer, from the decoded-audio
// cache, with a linear crossfade when the channel has just switched V-Track.
namespace MixerBlocks {

// Writes `frames` samples of song frames [start, start + frames) into `out`:
// the `next` V-Track's samples (silence outside its cached stretch or without
// one), and over the first `fade` samples x · next + (1 − x) · previous with
// x = (i + 1) / fade in single precision. Allocates nothing.
void fill(float* out, std::int64_t frames, std::int64_t start, const CachedMixAudio* previous,
          const CachedMixAudio* next, std::int64_t fade);

} // namespace MixerBlocks
} // namespace tapegrove

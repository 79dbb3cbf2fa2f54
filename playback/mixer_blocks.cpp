#include "playback/mixer_blocks.h"

#include <algorithm>

// Built with floating-point contraction off (see CMakeLists.txt): the samples
// must come out the same on every machine, with or without fused multiply-add.

namespace tapegrove::MixerBlocks {

namespace {

// The samples of `audio` for the frames, silence without it; false when its
// file did not give them.
bool source(const CachedMixAudio* audio, std::int64_t start, std::int64_t frames, float* out)
{
    if (!audio) {
        std::fill(out, out + frames, 0.0f);
        return true;
    }
    return audio->read(start, frames, out);
}

} // namespace

Unreadable fill(float* out, std::int64_t frames, std::int64_t start, const CachedMixAudio* previous,
                const CachedMixAudio* next, std::int64_t fade, float* scratch)
{
    Unreadable unreadable;
    if (frames <= 0)
        return unreadable;
    unreadable.next = !source(next, start, frames, out);
    const std::int64_t crossfade = std::clamp<std::int64_t>(fade, 0, frames);
    if (crossfade == 0)
        return unreadable;
    unreadable.previous = !source(previous, start, crossfade, scratch);
    const float length = static_cast<float>(fade);
    for (std::int64_t i = 0; i < crossfade; ++i) {
        const float x = static_cast<float>(i + 1) / length;
        out[i] = x * out[i] + (1.0f - x) * scratch[i];
    }
    return unreadable;
}

} // namespace tapegrove::MixerBlocks

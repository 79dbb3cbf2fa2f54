#include "playback/mixer_blocks.h"

#include <algorithm>

// Built with floating-point contraction off (see CMakeLists.txt): the samples
// must come out the same on every machine, with or without fused multiply-add.

namespace tapegrove::MixerBlocks {

namespace {

float cached(const CachedMixAudio* audio, std::int64_t frame)
{
    return audio ? audio->sample(frame) : 0.0f;
}

} // namespace

void fill(float* out, std::int64_t frames, std::int64_t start, const CachedMixAudio* previous,
          const CachedMixAudio* next, std::int64_t fade)
{
    const std::int64_t crossfade = std::clamp<std::int64_t>(fade, 0, std::max<std::int64_t>(frames, 0));
    const float length = static_cast<float>(fade);
    for (std::int64_t i = 0; i < crossfade; ++i) {
        const float n = cached(next, start + i);
        const float o = cached(previous, start + i);
        const float x = static_cast<float>(i + 1) / length;
        out[i] = x * n + (1.0f - x) * o;
    }
    if (crossfade >= frames)
        return;
    // Past the fade: a straight copy of the cached stretch, silence around it.
    std::int64_t i = crossfade;
    if (!next) {
        std::fill(out + i, out + frames, 0.0f);
        return;
    }
    const std::int64_t origin = next->entry().origin;
    const std::int64_t count = next->sampleCount();
    const std::int64_t first = std::clamp<std::int64_t>(origin - start, i, frames);
    const std::int64_t last = std::clamp<std::int64_t>(origin + count - start, first, frames);
    std::fill(out + i, out + first, 0.0f);
    if (last > first)
        std::copy(next->samples() + (start + first - origin), next->samples() + (start + last - origin), out + first);
    std::fill(out + last, out + frames, 0.0f);
}

} // namespace tapegrove::MixerBlocks

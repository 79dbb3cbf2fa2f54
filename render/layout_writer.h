#pragma once

// Internal to render/.

#include "render/track_layout.h"

#include <QByteArrayView>

#include <cstdint>
#include <functional>

namespace tapegrove {

// Takes the next bytes of a file being written.
using ByteSink = std::function<void(QByteArrayView bytes)>;

// Writes laid-out windows as PCM a bounded chunk at a time, so an export
// holds its decoded takes and one chunk, never a rendering of the whole
// window.
namespace LayoutWriter {

// Bytes per chunk: small enough to stay in the processor's cache between
// being filled and being written.
inline constexpr std::int64_t kChunkBytes = std::int64_t{1} << 20;

// The window as packed mono PCM. A stretch of decoded samples at least a
// chunk long goes to the sink straight from the take; shorter ones and
// silence are gathered in the chunk. The chunk comes from `scratch` when
// given.
void writeMono(const TrackLayout& layout, const ByteSink& sink, RenderScratch* scratch = nullptr,
               std::int64_t chunkBytes = kChunkBytes);

// Two windows of the same length and width as interleaved stereo PCM,
// `left` first in each frame.
void writePair(const TrackLayout& left, const TrackLayout& right, const ByteSink& sink,
               RenderScratch* scratch = nullptr, std::int64_t chunkBytes = kChunkBytes);

} // namespace LayoutWriter
} // namespace tapegrove

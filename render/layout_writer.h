#pragma once

// Internal to render/.

#include "render/track_layout.h"

#include <QByteArrayView>

#include <cstdint>
#include <functional>

namespace tapegrove {

// Takes the next bytes of a file being written.
using ByteSink = std::function<void(QByteArrayView bytes)>;

// Writes laid-out windows as PCM a bounded chunk at a time, decoded straight
// into the chunk, so an export holds one chunk, never a rendering of the
// whole window or a whole decoded take. `cancelled` is polled before each
// chunk.
namespace LayoutWriter {

// Bytes per chunk: small enough to stay in the processor's cache between
// being filled and being written.
inline constexpr std::int64_t kChunkBytes = std::int64_t{1} << 20;

// The window as packed mono PCM. The chunk comes from `scratch` when given.
void writeMono(TrackLayout& layout, const ByteSink& sink, RenderScratch* scratch = nullptr,
               std::int64_t chunkBytes = kChunkBytes, const CancelCheck& cancelled = {});

// Two windows of the same length and width as interleaved stereo PCM,
// `left` first in each frame.
void writePair(TrackLayout& left, TrackLayout& right, const ByteSink& sink, RenderScratch* scratch = nullptr,
               std::int64_t chunkBytes = kChunkBytes, const CancelCheck& cancelled = {});

} // namespace LayoutWriter
} // namespace tapegrove

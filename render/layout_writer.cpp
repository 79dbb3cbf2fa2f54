#include "render/layout_writer.h"

#include "base/errors.h"
#include "render/render_scratch.h"

#include <algorithm>

namespace tapegrove {

namespace {

LargeBufferRef chunkMemory(std::int64_t bytes, RenderScratch* scratch)
{
    const auto size = static_cast<std::size_t>(bytes);
    return scratch != nullptr ? scratch->take(size) : LargeBuffer::allocate(size);
}

} // namespace

void LayoutWriter::writeMono(TrackLayout& layout, const ByteSink& sink, RenderScratch* scratch,
                             std::int64_t chunkBytes, const CancelCheck& cancelled)
{
    const int width = layout.width();
    const std::int64_t perChunk = std::max<std::int64_t>(chunkBytes / width, 1);
    const LargeBufferRef memory = chunkMemory(perChunk * width, scratch);
    char* const chunk = memory->data();
    for (std::int64_t first = 0; first < layout.frames(); first += perChunk) {
        if (cancelled && cancelled())
            throw CancellationError();
        const std::int64_t count = std::min(perChunk, layout.frames() - first);
        layout.copy(first, count, chunk, width);
        sink(QByteArrayView(chunk, count * width));
    }
}

void LayoutWriter::writePair(TrackLayout& left, TrackLayout& right, const ByteSink& sink, RenderScratch* scratch,
                             std::int64_t chunkBytes, const CancelCheck& cancelled)
{
    require(left.frames() == right.frames() && left.width() == right.width(), "Trecho estéreo incompleto.");
    const int width = left.width();
    const std::int64_t frameBytes = 2 * width;
    const std::int64_t perChunk = std::max<std::int64_t>(chunkBytes / frameBytes, 1);
    const LargeBufferRef memory = chunkMemory(perChunk * frameBytes, scratch);
    char* const chunk = memory->data();
    for (std::int64_t first = 0; first < left.frames(); first += perChunk) {
        if (cancelled && cancelled())
            throw CancellationError();
        const std::int64_t count = std::min(perChunk, left.frames() - first);
        left.copy(first, count, chunk, frameBytes);
        right.copy(first, count, chunk + width, frameBytes);
        sink(QByteArrayView(chunk, count * frameBytes));
    }
}

} // namespace tapegrove

#include "render/layout_writer.h"

#include "base/errors.h"
#include "render/render_scratch.h"

#include <algorithm>
#include <cstring>

namespace tapegrove {

namespace {

LargeBufferRef chunkMemory(std::int64_t bytes, RenderScratch* scratch)
{
    const auto size = static_cast<std::size_t>(bytes);
    return scratch != nullptr ? scratch->take(size) : LargeBuffer::allocate(size);
}

} // namespace

void LayoutWriter::writeMono(const TrackLayout& layout, const ByteSink& sink, RenderScratch* scratch,
                             std::int64_t chunkBytes)
{
    const int width = layout.width();
    const std::int64_t capacity = std::max<std::int64_t>(chunkBytes / width, 1) * width;
    const LargeBufferRef memory = chunkMemory(capacity, scratch);
    char* const chunk = memory->data();
    std::int64_t used = 0;
    const auto flush = [&] {
        if (used > 0)
            sink(QByteArrayView(chunk, used));
        used = 0;
    };

    for (const TrackLayout::Piece& piece : layout.pieces()) {
        const std::int64_t bytes = piece.count * width;
        if (piece.samples != nullptr && bytes >= capacity) {
            flush();
            sink(QByteArrayView(piece.samples, bytes));
            continue;
        }
        for (std::int64_t done = 0; done < bytes;) {
            const std::int64_t n = std::min(bytes - done, capacity - used);
            if (piece.samples != nullptr)
                std::memcpy(chunk + used, piece.samples + done, static_cast<std::size_t>(n));
            else
                std::memset(chunk + used, 0, static_cast<std::size_t>(n));
            used += n;
            done += n;
            if (used == capacity)
                flush();
        }
    }
    flush();
}

void LayoutWriter::writePair(const TrackLayout& left, const TrackLayout& right, const ByteSink& sink,
                             RenderScratch* scratch, std::int64_t chunkBytes)
{
    require(left.frames() == right.frames() && left.width() == right.width(), "Trecho estéreo incompleto.");
    const int width = left.width();
    const std::int64_t frameBytes = 2 * width;
    const std::int64_t perChunk = std::max<std::int64_t>(chunkBytes / frameBytes, 1);
    const LargeBufferRef memory = chunkMemory(perChunk * frameBytes, scratch);
    char* const chunk = memory->data();
    for (std::int64_t first = 0; first < left.frames(); first += perChunk) {
        const std::int64_t count = std::min(perChunk, left.frames() - first);
        left.copy(first, count, chunk, frameBytes);
        right.copy(first, count, chunk + width, frameBytes);
        sink(QByteArrayView(chunk, count * frameBytes));
    }
}

} // namespace tapegrove

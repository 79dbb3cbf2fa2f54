#pragma once

#include "base/large_buffer.h"

#include <cstddef>
#include <vector>

namespace tapegrove {

// Memory that a series of renderings hands down instead of asking the system
// for fresh pages every time: an export run renders item after item, and
// faulting in a new buffer of an item's size costs more than the decoding.
//
// A buffer handed out stays with its holders (the rendering and its copies)
// and comes back to the pool only when the last of them lets it go; it is
// never handed out twice at once. Free buffers are kept only until a request
// none of them fits, so the pool never holds more than what is in use plus
// what the next request reuses. Not for use by two threads at once.
class RenderScratch {
public:
    RenderScratch() = default;
    RenderScratch(const RenderScratch&) = delete;
    RenderScratch& operator=(const RenderScratch&) = delete;

    // A buffer of at least `size` bytes that nobody else holds, holding
    // whatever was last written to it. Reuses the smallest free buffer that
    // fits without wasting more than half of it. Throws ArchiveError like
    // LargeBuffer::allocate.
    LargeBufferRef take(std::size_t size);

    // Bytes of every buffer kept, in use or free.
    std::size_t keptBytes() const;

private:
    std::vector<LargeBufferRef> m_buffers;
};

} // namespace tapegrove

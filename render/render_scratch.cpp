#include "render/render_scratch.h"

#include <algorithm>

namespace tapegrove {

LargeBufferRef RenderScratch::take(std::size_t size)
{
    LargeBufferRef* best = nullptr;
    for (LargeBufferRef& buffer : m_buffers) {
        // Only this pool holds it: no rendering still reads from it.
        const bool free = buffer.use_count() == 1;
        // A buffer more than twice the request would sit mostly idle while a
        // later, larger request allocates beside it.
        const bool fits = buffer->size() >= size && buffer->size() / 2 <= size;
        if (free && fits && (best == nullptr || buffer->size() < (*best)->size()))
            best = &buffer;
    }
    if (best != nullptr)
        return *best;

    // Nothing fits: the free buffers go before the new one is faulted in, so
    // the pool's memory is what is in use plus this request.
    std::erase_if(m_buffers, [](const LargeBufferRef& buffer) { return buffer.use_count() == 1; });
    m_buffers.push_back(LargeBuffer::allocate(size));
    return m_buffers.back();
}

std::size_t RenderScratch::keptBytes() const
{
    std::size_t total = 0;
    for (const LargeBufferRef& buffer : m_buffers)
        total += buffer->size();
    return total;
}

} // namespace tapegrove

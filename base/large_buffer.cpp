#include "base/large_buffer.h"

#include "base/errors.h"
#include "base/number_text.h"

#include <sys/mman.h>

#include <cstdint>
#include <cstdlib>
#include <new>

namespace tapegrove {

namespace {

[[noreturn]] void refuse(std::size_t size)
{
    throw ArchiveError(QStringLiteral("Memória insuficiente: ") + integerText(static_cast<std::int64_t>(size))
                       + QStringLiteral(" bytes."));
}

} // namespace

LargeBufferRef LargeBuffer::allocate(std::size_t size)
{
    LargeBufferRef buffer(new LargeBuffer);
    buffer->m_size = size;
    if (size < kHugeThreshold) {
        buffer->m_data = static_cast<char*>(std::malloc(size == 0 ? 1 : size));
        if (buffer->m_data == nullptr)
            refuse(size);
        return buffer;
    }
    // Reserved (no MAP_NORESERVE), so that the system can refuse a size it
    // cannot back now rather than kill the process when the pages are touched.
    // Over-map by one alignment step, then trim both ends so that the start
    // sits on a huge-page boundary.
    const std::size_t rounded = (size + kHugeAlignment - 1) / kHugeAlignment * kHugeAlignment;
    if (rounded < size || rounded > SIZE_MAX - kHugeAlignment)
        refuse(size);
    const std::size_t span = rounded + kHugeAlignment;
    void* raw = mmap(nullptr, span, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    if (raw == MAP_FAILED)
        refuse(size);
    const auto start = reinterpret_cast<std::uintptr_t>(raw);
    const std::uintptr_t aligned = (start + kHugeAlignment - 1) / kHugeAlignment * kHugeAlignment;
    const std::size_t front = aligned - start;
    if (front > 0)
        munmap(raw, front);
    const std::size_t back = span - front - rounded;
    if (back > 0)
        munmap(reinterpret_cast<void*>(aligned + rounded), back);
    buffer->m_mapping = reinterpret_cast<void*>(aligned);
    buffer->m_mappedSize = rounded;
    buffer->m_data = static_cast<char*>(buffer->m_mapping);
    // Only a hint: without transparent huge pages the mapping still works.
    madvise(buffer->m_mapping, rounded, MADV_HUGEPAGE);
    return buffer;
}

LargeBuffer::~LargeBuffer()
{
    if (m_mapping != nullptr)
        munmap(m_mapping, m_mappedSize);
    else
        std::free(m_data);
}

QByteArray LargeBuffer::bytes(std::size_t offset, std::size_t length) const
{
    return QByteArray::fromRawData(m_data + offset, static_cast<qsizetype>(length));
}

} // namespace tapegrove

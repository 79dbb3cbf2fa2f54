#pragma once

#include <QByteArray>

#include <cstddef>
#include <memory>

namespace tapegrove {

class LargeBuffer;
using LargeBufferRef = std::shared_ptr<LargeBuffer>;

// Memory for the big buffers (disc images, decoded takes, PCM). Large sizes get
// a 2 MiB-aligned anonymous mapping that asks for transparent huge pages:
// faulting in hundreds of megabytes 4 KiB at a time costs more than reading
// them. Smaller sizes come from the ordinary heap. The contents start
// unspecified. Shared: the memory goes when the last owner does.
class LargeBuffer {
public:
    static constexpr std::size_t kHugeThreshold = std::size_t(4) << 20;
    static constexpr std::size_t kHugeAlignment = std::size_t(2) << 20;

    // Fails with ArchiveError "Memória insuficiente: <n> bytes." when the
    // system refuses.
    static LargeBufferRef allocate(std::size_t size);

    ~LargeBuffer();
    LargeBuffer(const LargeBuffer&) = delete;
    LargeBuffer& operator=(const LargeBuffer&) = delete;

    char* data() const { return m_data; }
    std::size_t size() const { return m_size; }
    bool mapped() const { return m_mapping != nullptr; }

    // The bytes [offset, offset + length) as a QByteArray that does not own
    // them: keep this buffer alive as long as the array (and its copies).
    QByteArray bytes(std::size_t offset, std::size_t length) const;

private:
    LargeBuffer() = default;

    char* m_data = nullptr;
    std::size_t m_size = 0;
    void* m_mapping = nullptr; // with m_mappedSize, when mapped
    std::size_t m_mappedSize = 0;
};

} // namespace tapegrove

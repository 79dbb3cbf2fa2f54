#pragma once

#include "discreader/disc_device.h"

#include <cstddef>

namespace tapegrove {

// A DiscDevice over an open descriptor: a block device answers the Linux block-device
// controls, an ordinary file only its size.
//
// Through the page cache a block device is read and failed a whole page (4 KiB or more) at a
// time, so a readable sector beside an unreadable one would fail with it. Given a second
// descriptor of the same device opened with O_DIRECT, every read whose buffer, offset and
// size are aligned to the device's block size goes through that one and reaches the drive
// with exactly its own sectors; the others (raw probing) use the first.
class FileDiscDevice final : public DiscDevice {
public:
    // Borrows fd and directFd (-1 for none); the caller keeps them open for the device's
    // lifetime and closes them.
    explicit FileDiscDevice(int fd, int directFd = -1);

    std::optional<std::uint32_t> blockSize() override;
    std::optional<std::int64_t> blockCount() override;
    std::optional<std::int64_t> fileSize() override;
    ssize_t readAt(void* destination, std::size_t size, std::int64_t offset) override;

private:
    int m_fd;
    int m_directFd;
    std::size_t m_alignment = 0; // the block size direct reads must keep; 0 without them
};

} // namespace tapegrove

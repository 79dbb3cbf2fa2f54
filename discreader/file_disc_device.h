#pragma once

#include "discreader/disc_device.h"

namespace tapegrove {

// A DiscDevice over an open descriptor: a block device answers the Linux block-device
// controls, an ordinary file only its size.
class FileDiscDevice final : public DiscDevice {
public:
    // Borrows fd; the caller keeps it open for the device's lifetime and closes it.
    explicit FileDiscDevice(int fd) : m_fd(fd) {}

    std::optional<std::uint32_t> blockSize() override;
    std::optional<std::int64_t> blockCount() override;
    std::optional<std::int64_t> fileSize() override;
    ssize_t readAt(void* destination, std::size_t size, std::int64_t offset) override;

private:
    int m_fd;
};

} // namespace tapegrove

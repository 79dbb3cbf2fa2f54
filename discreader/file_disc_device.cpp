#include "discreader/file_disc_device.h"

#include <cerrno>
#include <cstdint>
#include <limits>

#include <linux/fs.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace tapegrove {

FileDiscDevice::FileDiscDevice(int fd, int directFd) : m_fd(fd), m_directFd(directFd)
{
    if (m_directFd >= 0) {
        const std::optional<std::uint32_t> size = blockSize();
        m_alignment = size ? *size : 0;
    }
}

std::optional<std::uint32_t> FileDiscDevice::blockSize()
{
    int size = 0;
    if (::ioctl(m_fd, BLKSSZGET, &size) != 0 || size <= 0)
        return std::nullopt;
    return static_cast<std::uint32_t>(size);
}

std::optional<std::int64_t> FileDiscDevice::blockCount()
{
    const std::optional<std::uint32_t> size = blockSize();
    std::uint64_t bytes = 0;
    // BLKGETSIZE64 gives bytes, not blocks.
    if (!size || ::ioctl(m_fd, BLKGETSIZE64, &bytes) != 0)
        return std::nullopt;
    if (bytes > static_cast<std::uint64_t>(std::numeric_limits<std::int64_t>::max()))
        return std::nullopt;
    return static_cast<std::int64_t>(bytes / *size);
}

std::optional<std::int64_t> FileDiscDevice::fileSize()
{
    struct stat status {};
    if (::fstat(m_fd, &status) != 0)
        return std::nullopt;
    return static_cast<std::int64_t>(status.st_size);
}

ssize_t FileDiscDevice::readAt(void* destination, std::size_t size, std::int64_t offset)
{
    ssize_t got;
    const std::size_t a = m_alignment;
    if (a > 0 && reinterpret_cast<std::uintptr_t>(destination) % a == 0 && size % a == 0
        && static_cast<std::uint64_t>(offset) % a == 0) {
        do
            got = ::pread(m_directFd, destination, size, static_cast<off_t>(offset));
        while (got < 0 && errno == EINTR);
        // A device that refuses direct reads of this shape is read through the cache instead.
        if (got >= 0 || errno != EINVAL)
            return got;
    }
    do
        got = ::pread(m_fd, destination, size, static_cast<off_t>(offset));
    while (got < 0 && errno == EINTR);
    return got;
}

} // namespace tapegrove

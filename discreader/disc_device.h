#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>

#include <sys/types.h>

namespace tapegrove {

// What the copy needs of the thing it reads: the geometry the device reports and positioned
// reads. A drive, an ordinary file given in place of a disc, or a test's scripted device.
class DiscDevice {
public:
    virtual ~DiscDevice() = default;

    // The device's own block size; empty when it reports none (an ordinary file).
    virtual std::optional<std::uint32_t> blockSize() = 0;
    // The device's own block count in blocks of blockSize(); empty when it reports none.
    virtual std::optional<std::int64_t> blockCount() = 0;
    // The size of the open file as the file system gives it; empty with errno set on failure.
    virtual std::optional<std::int64_t> fileSize() = 0;
    // One positioned read: the bytes read (0 at the end), or -1 with errno set.
    virtual ssize_t readAt(void* destination, std::size_t size, std::int64_t offset) = 0;
};

} // namespace tapegrove

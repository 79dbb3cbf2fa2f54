#pragma once

#include "discreader/copy_observer.h"
#include "discreader/disc_device.h"

#include <cstdint>
#include <optional>
#include <string_view>

namespace tapegrove {

// How a disc is to be read: its number of 2048-byte sectors, whether a drive reported it (the
// last two sectors of a drive-read disc are never read), and whether its sectors come raw.
struct DiscGeometry {
    std::int64_t sectors = 0;
    bool drive = false;
    bool rawMode = false;

    // Settles the geometry of the device opened at path. Reports a raw disc through the
    // observer; on failure says why there and returns nothing.
    static std::optional<DiscGeometry> probe(DiscDevice& device, std::string_view path, CopyObserver& observer);
};

} // namespace tapegrove

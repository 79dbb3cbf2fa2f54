#pragma once

#include "discreader/disc_device.h"

#include <cstddef>
#include <cstdint>
#include <vector>

namespace tapegrove {

constexpr std::int64_t kSectorSize = 2048;
constexpr std::int64_t kRawSectorSize = 2352;
constexpr int kChunkSectors = 32;

// First and last (inclusive) sector whose reads are made to fail, to rehearse a damaged
// disc. -1 means unset; with either end unset no sector is affected.
struct SimulatedDamage {
    std::int64_t first = -1;
    std::int64_t last = -1;
};

// Reads a disc's 2048-byte user-data sectors, either straight from the device or out of raw
// 2352-byte sectors of mode 1 or mode 2.
class SectorReader {
public:
    SectorReader(DiscDevice& device, bool rawMode, SimulatedDamage damage = {});

    // Reads count (1..32) consecutive sectors starting at first into destination, which has
    // room for count * 2048 bytes. Returns 0, or the system error number of the failure.
    int readSectors(std::byte* destination, std::int64_t first, int count);

    // Reads size bytes at offset whole, repeating after partial reads.
    // Returns 0, EIO when the device ends early, or the read's own error number.
    static int readFully(DiscDevice& device, std::byte* destination, std::int64_t size, std::int64_t offset);

private:
    DiscDevice& m_device;
    bool m_rawMode;
    SimulatedDamage m_damage;
    std::vector<std::byte> m_rawBuffer; // one chunk of raw sectors, in raw mode only
};

} // namespace tapegrove

#include "discreader/disc_geometry.h"

#include "discreader/sector_reader.h"

#include <algorithm>
#include <array>
#include <cerrno>
#include <cstring>
#include <string>

namespace tapegrove {

namespace {

constexpr std::int64_t kRawProbeSectors = 64;
constexpr std::array<std::uint8_t, 12> kSyncPattern = {0x00, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF,
                                                       0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0x00};

void reportSectorSize(CopyObserver& observer, std::uint32_t blockSize)
{
    observer.message("O disco usa setores de " + std::to_string(blockSize)
                     + " bytes; esperado 2048 (não parece um CD de dados do VS).");
}

// A disc that hands out raw sectors shows the CD sync pattern at the start of one of its
// first sectors.
bool hasRawSectors(DiscDevice& device, std::int64_t sectors)
{
    std::array<std::byte, kRawSectorSize> raw{};
    const std::int64_t probed = std::min(sectors, kRawProbeSectors);
    for (std::int64_t k = 0; k < probed; ++k) {
        if (SectorReader::readFully(device, raw.data(), kRawSectorSize, k * kRawSectorSize) != 0)
            continue;
        if (std::memcmp(raw.data(), kSyncPattern.data(), kSyncPattern.size()) == 0)
            return true;
    }
    return false;
}

} // namespace

std::optional<DiscGeometry> DiscGeometry::probe(DiscDevice& device, std::string_view path, CopyObserver& observer)
{
    std::uint32_t blockSize = kSectorSize;
    std::optional<std::int64_t> count;
    bool drive = false;
    // The count is asked for only when the device answers the block size at all.
    if (const std::optional<std::uint32_t> reported = device.blockSize()) {
        if (const std::optional<std::int64_t> blocks = device.blockCount()) {
            blockSize = *reported;
            count = *blocks;
            drive = *blocks > 0;
        }
    }
    if (!count || *count == 0) {
        const std::optional<std::int64_t> bytes = device.fileSize();
        if (!bytes) {
            observer.message(std::string("fstat: ") + std::strerror(errno));
            return std::nullopt;
        }
        // A trailing partial sector is left out.
        count = *bytes / kSectorSize;
    }

    DiscGeometry geometry{*count, drive, false};
    if (blockSize != kSectorSize) {
        // Only a drive's own device can deliver sectors of another size that are worth a look.
        if (!path.starts_with("/dev/")) {
            reportSectorSize(observer, blockSize);
            return std::nullopt;
        }
        if (blockSize != kRawSectorSize || geometry.sectors < 1) {
            reportSectorSize(observer, blockSize);
            return std::nullopt;
        }
        if (!hasRawSectors(device, geometry.sectors)) {
            reportSectorSize(observer, kRawSectorSize);
            return std::nullopt;
        }
        geometry.rawMode = true;
        observer.message("Lendo setores crus de 2352 bytes.");
    }
    if (geometry.sectors < 1) {
        observer.message("Disco vazio.");
        return std::nullopt;
    }
    return geometry;
}

} // namespace tapegrove

#include "discreader/sector_reader.h"

#include <cerrno>
#include <cstring>

namespace tapegrove {

namespace {

// Where the user data starts in a raw sector: after the sync, header and (in mode 2) the
// subheader.
constexpr std::int64_t kMode1DataOffset = 16;
constexpr std::int64_t kMode2DataOffset = 24;
constexpr std::int64_t kModeByte = 15;

} // namespace

SectorReader::SectorReader(DiscDevice& device, bool rawMode, SimulatedDamage damage)
    : m_device(device), m_rawMode(rawMode), m_damage(damage)
{
    if (m_rawMode)
        m_rawBuffer.resize(kChunkSectors * kRawSectorSize);
}

int SectorReader::readFully(DiscDevice& device, std::byte* destination, std::int64_t size, std::int64_t offset)
{
    std::int64_t done = 0;
    while (done < size) {
        const ssize_t got = device.readAt(destination + done, static_cast<std::size_t>(size - done), offset + done);
        if (got < 0)
            return errno != 0 ? errno : EIO;
        if (got == 0)
            return EIO;
        done += got;
    }
    return 0;
}

int SectorReader::readSectors(std::byte* destination, std::int64_t first, int count)
{
    if (count < 1 || count > kChunkSectors)
        return EINVAL;
    if (m_damage.first >= 0 && first <= m_damage.last && first + count > m_damage.first)
        return EIO;

    if (!m_rawMode)
        return readFully(m_device, destination, count * kSectorSize, first * kSectorSize);

    if (const int error = readFully(m_device, m_rawBuffer.data(), count * kRawSectorSize, first * kRawSectorSize))
        return error;
    for (int j = 0; j < count; ++j) {
        const std::byte* raw = m_rawBuffer.data() + j * kRawSectorSize;
        const std::int64_t data = raw[kModeByte] == std::byte{2} ? kMode2DataOffset : kMode1DataOffset;
        std::memcpy(destination + j * kSectorSize, raw + data, kSectorSize);
    }
    return 0;
}

} // namespace tapegrove

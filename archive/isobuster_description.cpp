#include "archive/isobuster_description.h"

#include "base/errors.h"

#include <QtEndian>

#include <array>

namespace tapegrove {

namespace {

constexpr std::int64_t kMinimumSize = 320; // magic, version and the whole geometry block
constexpr std::int64_t kGeometryOffset = 96;
constexpr char kGeometryKey = 0x14; // IsoBuster stores the geometry XOR-ed with this

// A little-endian 32-bit field of the geometry block, undoing the XOR.
std::int64_t geometryField(QByteArrayView ibp, std::int64_t offset)
{
    std::array<char, 4> bytes{};
    for (std::size_t i = 0; i < bytes.size(); ++i)
        bytes[i] = static_cast<char>(ibp[kGeometryOffset + offset + static_cast<qsizetype>(i)] ^ kGeometryKey);
    return qFromLittleEndian<quint32>(bytes.data());
}

} // namespace

IsoBusterDescription IsoBusterDescription::parse(QByteArrayView ibp)
{
    static constexpr char magic[] = "IBP file\0\0\xAA\xBB\xCC\xDD\xEE\xFF";
    require(ibp.size() >= kMinimumSize && ibp.first(16) == QByteArrayView(magic, 16), "IBP não reconhecido.");
    const auto version = qFromLittleEndian<quint32>(ibp.data() + 16);
    require(version == 2, "Somente o perfil IBP versão 2 observado é suportado.");

    IsoBusterDescription description;
    description.sectors = geometryField(ibp, 12);
    description.sectorSize = geometryField(ibp, 72);

    // One bit per sector, least significant first. A file that stops before
    // the bitmap's end carries no usable map at all.
    const std::int64_t n = description.sectors;
    const std::int64_t bitmapSize = (n + 7) / 8;
    if (ibp.size() - kBitmapOffset < bitmapSize)
        return description;
    description.mapFound = true;
    const auto* bitmap = reinterpret_cast<const std::uint8_t*>(ibp.data()) + kBitmapOffset;
    for (std::int64_t i = 0; i < bitmapSize; ++i) {
        const unsigned bits = bitmap[i];
        if (bits == 0)
            continue;
        for (int j = 0; j < 8; ++j) {
            const std::int64_t sector = 8 * i + j;
            if ((bits >> j & 1u) != 0 && sector < n)
                description.bad.push_back(sector);
        }
    }
    return description;
}

} // namespace tapegrove

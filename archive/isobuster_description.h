#pragma once

#include <QByteArrayView>

#include <cstdint>
#include <vector>

namespace tapegrove {

// What an IsoBuster description file (.ibp) says about its .ibq data file:
// the geometry and the bad-sector bitmap. Only profile version 2 is known.
struct IsoBusterDescription {
    static constexpr std::int64_t kBitmapOffset = 419;

    std::int64_t sectors = 0;      // n: sectors of the .ibq
    std::int64_t sectorSize = 0;   // must be 2048 for a usable pair
    bool mapFound = false;         // the file is long enough to hold the whole bitmap
    std::vector<std::int64_t> bad; // unreadable sectors below n, ascending; empty without a map

    // Reads the bytes of a .ibp. Fails with "IBP não reconhecido." (too short,
    // wrong magic) or "Somente o perfil IBP versão 2 observado é suportado.".
    // The geometry is not checked against the data file here.
    static IsoBusterDescription parse(QByteArrayView ibp);
};

} // namespace tapegrove

// Feeds arbitrary bytes to the IsoBuster description parser. Inputs whose
// first byte is odd get the magic and version 2 put in front, so most runs
// reach the geometry and the bitmap walk.
#include "archive/isobuster_description.h"

#include "base/errors.h"

#include <QByteArray>

#include <cstdint>
#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    using tapegrove::IsoBusterDescription;
    if (size == 0 || size > (1u << 20))
        return 0;
    QByteArray ibp;
    if ((data[0] & 1) != 0)
        ibp = QByteArray("IBP file\0\0\xAA\xBB\xCC\xDD\xEE\xFF\x02\0\0\0", 20);
    ibp.append(reinterpret_cast<const char*>(data + 1), static_cast<qsizetype>(size - 1));
    try {
        const IsoBusterDescription d = IsoBusterDescription::parse(ibp);
        // The bitmap lies within the file, so it can never list more sectors
        // than it has bits; the list is ascending and below n.
        if (static_cast<std::int64_t>(d.bad.size()) > 8 * ibp.size())
            std::abort();
        for (std::size_t i = 0; i < d.bad.size(); ++i) {
            if (d.bad[i] < 0 || d.bad[i] >= d.sectors || (i > 0 && d.bad[i] <= d.bad[i - 1]))
                std::abort();
        }
        if (!d.mapFound && !d.bad.empty())
            std::abort();
    } catch (const tapegrove::ArchiveError&) {
    }
    return 0;
}

// Joins small fuzzed discs. The input chooses how many discs there are, their
// lengths in sectors, which pages open with a header block (of a few record
// names, with fuzzed sizes), the disc indices and the bad sectors; the join
// must either refuse the set or return data whose bad sectors lie inside it,
// with the digest of exactly those bytes.
#include "archive/archive_image.h"

#include "base/errors.h"
#include "base/sha256.h"
#include "testing/backup_builder.h"
#include "testing/fuzz_input.h"

#include <cstdint>
#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    using namespace tapegrove;
    constexpr std::int64_t kPage = ArchiveImage::kBlockSize;
    static const char* const names[] = {"SONG", "TAKE0001", "TAKE0002", "MIXER"};

    testkit::FuzzInput in(data, size);
    const unsigned discs = 1 + in.byte() % 4;
    std::vector<ArchiveVolume> volumes;
    for (unsigned d = 0; d < discs; ++d) {
        // Up to 40 pages (past the 150-sector tail) plus a few odd sectors.
        const std::int64_t pages = in.byte() % 41;
        QByteArray bytes(pages * kPage + (in.byte() % 16) * ArchiveImage::kSectorSize, '\0');
        for (std::int64_t p = 0; p < pages; ++p) {
            const unsigned kind = in.byte();
            if ((kind & 1) == 0)
                continue;
            const std::uint32_t recordSize = in.u16() * 977u;
            bytes.replace(p * kPage, kPage,
                          testkit::headerBlock(QString::fromLatin1(names[(kind >> 1) % 4]), recordSize));
        }
        if (bytes.size() >= 42)
            bytes[39] = static_cast<char>(in.byte() % 4);
        std::vector<std::int64_t> bad;
        for (unsigned b = in.byte() % 4; b > 0; --b)
            bad.push_back(static_cast<std::int64_t>(in.u16()) - 8);
        volumes.push_back(ArchiveVolume{
            QStringLiteral("/d%1.ibq").arg(d), bytes, bad, (in.byte() & 1) != 0, {QStringLiteral("/d%1.ibq").arg(d)}});
    }

    try {
        const ArchiveVolume joined = ArchiveImage::join(std::move(volumes));
        for (const std::int64_t s : joined.bad) {
            if (s < 0 || s >= joined.data.size() / ArchiveImage::kSectorSize)
                std::abort();
        }
        if (joined.parts.size() != static_cast<qsizetype>(discs))
            std::abort();
        // The digest made while copying is the one of the joined bytes.
        if (joined.dataDigest() != Sha256::of(joined.data))
            std::abort();
    } catch (const ArchiveError&) {
    }
    return 0;
}

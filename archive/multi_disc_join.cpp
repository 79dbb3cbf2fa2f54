#include "archive/archive_image.h"

#include "archive/background_sha256.h"
#include "base/errors.h"
#include "base/large_buffer.h"
#include "base/number_text.h"

#include <algorithm>
#include <cstring>
#include <new>
#include <optional>

namespace tapegrove {

namespace {

// The stretch at the end of a disc that never belongs to a record continued on
// the next disc (150 sectors).
constexpr std::int64_t kDiscTail = 150 * ArchiveImage::kSectorSize;

// The bytes copied between two hand-overs to the hash thread.
constexpr std::int64_t kCopyStep = std::int64_t(8) << 20;

// The bytes [start, end) of one disc that go into the joined data.
struct KeptRange {
    std::int64_t start = 0;
    std::int64_t end = 0;
};

std::int64_t pagesOf(const ArchiveRecord& record)
{
    return (record.size + ArchiveImage::kBlockSize - 1) / ArchiveImage::kBlockSize;
}

std::int64_t floorDiv(std::int64_t a, std::int64_t b)
{
    return a / b - (a % b != 0 && a < 0 ? 1 : 0);
}

// Where each disc's contribution starts and ends. A disc that continues the
// record left open by the previous one starts with a repeated copy of that
// record's header block, which is skipped; a disc whose last record continues
// on the next disc ends after the pages of that record it holds itself.
std::vector<KeptRange> keptRanges(const std::vector<ArchiveVolume>& discs)
{
    std::vector<std::vector<ArchiveRecord>> directories;
    directories.reserve(discs.size());
    for (const ArchiveVolume& disc : discs)
        directories.push_back(ArchiveImage::recordHeaders(disc.data));

    std::vector<KeptRange> ranges;
    std::optional<QString> open;
    for (std::size_t i = 0; i < discs.size(); ++i) {
        const std::vector<ArchiveRecord>& recs = directories[i];
        const std::int64_t length = discs[i].data.size();
        KeptRange range;
        if (i > 0 && !recs.empty() && recs.front().header == 0 && open && recs.front().name == *open)
            range.start = ArchiveImage::kBlockSize;

        open.reset();
        if (i + 1 == discs.size() || recs.empty()) {
            range.end = length;
        } else {
            const ArchiveRecord& last = recs.back();
            const std::vector<ArchiveRecord>& next = directories[i + 1];
            if (!next.empty() && next.front().header == 0 && next.front().name == last.name) {
                const std::int64_t nextEnd =
                    next.size() >= 2 ? next[1].header : static_cast<std::int64_t>(discs[i + 1].data.size()) - kDiscTail;
                const std::int64_t later =
                    std::max<std::int64_t>(0, floorDiv(nextEnd - ArchiveImage::kBlockSize, ArchiveImage::kBlockSize));
                range.end = last.payload + std::max<std::int64_t>(0, pagesOf(last) - later) * ArchiveImage::kBlockSize;
                if (range.end > length)
                    range.end = length - kDiscTail;
                open = last.name;
            } else {
                range.end = std::min(last.payload + pagesOf(last) * ArchiveImage::kBlockSize, length);
            }
        }
        require(range.start < range.end, "Não foi possível juntar os discos do backup.");
        ranges.push_back(range);
    }
    return ranges;
}

} // namespace

ArchiveVolume ArchiveImage::join(std::vector<ArchiveVolume> volumes)
{
    std::stable_sort(volumes.begin(), volumes.end(),
                     [](const ArchiveVolume& a, const ArchiveVolume& b) { return a.index() < b.index(); });
    require(volumes.size() >= 2, "Junção precisa de mais de um disco.");

    // Every range is known before a byte moves, so the joined data is one
    // buffer of its exact final size, and a failure allocates nothing.
    const std::vector<KeptRange> ranges = keptRanges(volumes);
    std::int64_t total = 0;
    for (const KeptRange& range : ranges)
        total += range.end - range.start;

    LargeBufferRef storage;
    try {
        storage = LargeBuffer::allocate(static_cast<std::size_t>(total));
    } catch (const ArchiveError&) {
        throw ArchiveError(QStringLiteral("Memória insuficiente para juntar os CDs (") + integerText(total)
                           + QStringLiteral(" bytes)."));
    }
    char* const out = storage->data();
    // The joined bytes are hashed on a second thread as they are copied, so
    // the image does not hash them again.
    BackgroundSha256 hash(out);

    ArchiveVolume joined;
    joined.url = volumes.front().url;
    joined.mapFound = true;
    std::int64_t at = 0;
    for (std::size_t i = 0; i < volumes.size(); ++i) {
        ArchiveVolume& disc = volumes[i];
        const KeptRange range = ranges[i];
        const std::int64_t first = at; // where the disc's range lands
        for (std::int64_t from = range.start; from < range.end;) {
            const std::int64_t piece = std::min(range.end - from, kCopyStep);
            std::memcpy(out + at, disc.data.constData() + from, static_cast<std::size_t>(piece));
            from += piece;
            at += piece;
            hash.filled(static_cast<std::size_t>(at));
        }
        for (const std::int64_t s : disc.bad) {
            // Bounded before multiplying: the list is outside input.
            if (s < 0 || s > disc.data.size() / kSectorSize)
                continue;
            const std::int64_t byte = s * kSectorSize;
            if (byte >= range.start && byte < range.end)
                joined.bad.push_back((byte - range.start + first) / kSectorSize);
        }
        joined.mapFound = joined.mapFound && disc.mapFound;
        joined.parts += disc.parts;
        // The disc's own bytes are not needed any more.
        disc.data = QByteArray();
        disc.storage.reset();
    }
    joined.data = storage->bytes(0, static_cast<std::size_t>(total));
    joined.knownDigest = {joined.data.constData(), joined.data.size(), hash.finish()};
    joined.storage = std::move(storage);
    return joined;
}

} // namespace tapegrove

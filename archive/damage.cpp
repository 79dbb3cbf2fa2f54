#include "archive/archive_image.h"
#include "archive/damage_ranges.h"

#include <algorithm>

namespace tapegrove {

std::vector<DamageRange> Integrity::merge(std::vector<DamageRange> ranges)
{
    std::stable_sort(ranges.begin(), ranges.end(),
                     [](const DamageRange& a, const DamageRange& b) { return a.first < b.first; });
    std::vector<DamageRange> merged;
    for (const DamageRange& range : ranges) {
        if (!merged.empty() && merged.back().second >= range.first)
            merged.back().second = std::max(merged.back().second, range.second);
        else
            merged.push_back(range);
    }
    return merged;
}

std::vector<DamageRange> ArchiveImage::damage(const MusicProject& project, const AudioTrack& track) const
{
    // RDAC geometry: MT2 packs 2730 groups of 12 bytes in a 32 KiB block, the
    // other modes 2048 groups of 16 bytes; every group gives 16 samples.
    const std::int64_t groups = project.mode == 1 ? 2730 : 2048;
    const std::int64_t groupBytes = project.mode == 1 ? 12 : 16;

    std::vector<DamageRange> ranges;
    std::size_t mergeAt = 4096;
    for (const AudioEvent& event : track.events) {
        const auto found = project.takes.find(event.take);
        if (found == project.takes.end()) {
            ranges.emplace_back(event.start, event.end);
            continue;
        }
        const std::int64_t payload = found->second.payload;
        const std::int64_t size = found->second.size;
        const std::int64_t capacity = size / kBlockSize * groups * 16;
        const std::int64_t reach = event.offset + (event.end - event.start);

        if (capacity < reach)
            ranges.emplace_back(event.start + std::max<std::int64_t>(capacity - event.offset, 0), event.end);

        if (m_badSectors.empty() || reach <= event.offset)
            continue;
        // Only the sectors under the groups the event plays can silence it: the
        // group before its first (whose damage reaches the next group) up to its
        // last. Looking at no others keeps the work proportional to what is
        // found, however many events share a long take.
        const auto byteOf = [&](std::int64_t group) {
            return group / groups * kBlockSize + group % groups * groupBytes;
        };
        const std::int64_t firstPlayed = std::max<std::int64_t>(event.offset / 16 - 1, 0);
        const std::int64_t pastPlayed = (reach + 15) / 16;
        const std::int64_t lastSector = std::min(payload + size - 1, payload + byteOf(pastPlayed) - 1) / kSectorSize;
        const std::int64_t firstSector = (payload + byteOf(firstPlayed)) / kSectorSize;
        for (auto sector = std::lower_bound(m_badSectors.begin(), m_badSectors.end(), firstSector);
             sector != m_badSectors.end() && *sector <= lastSector; ++sector) {
            const std::int64_t position = std::max<std::int64_t>(*sector * kSectorSize - payload, 0);
            const std::int64_t base = position / kBlockSize * groups;
            const std::int64_t inBlock = position % kBlockSize;
            const std::int64_t firstGroup = base + inBlock / groupBytes;
            // The sector's last group plus the next one, whose prediction starts
            // from a damaged sample; never past the block's last group.
            const std::int64_t lastGroup = base + std::min((inBlock + kSectorSize - 1) / groupBytes + 1, groups - 1);
            const std::int64_t from = std::max(firstGroup * 16, event.offset);
            const std::int64_t to = std::min((lastGroup + 1) * 16, reach);
            if (from < to)
                ranges.emplace_back(from - event.offset + event.start, to - event.offset + event.start);
        }
        // Events that overlap (a damaged or crafted list) would pile up copies
        // of the same stretches: merge as the list grows.
        if (ranges.size() > mergeAt) {
            ranges = Integrity::merge(std::move(ranges));
            mergeAt = 2 * ranges.size() + 4096;
        }
    }
    return Integrity::merge(std::move(ranges));
}

} // namespace tapegrove

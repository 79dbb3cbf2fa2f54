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

// A take's RDAC blocks are the archive's pages.
static_assert(RecordingMode::kBlockBytes == ArchiveImage::kBlockSize);

std::vector<DamageRange> ArchiveImage::damage(const MusicProject& project, const AudioTrack& track) const
{
    const RecordingMode mode = project.recordingMode();
    const std::int64_t groups = mode.groupsPerBlock();
    const std::int64_t groupBytes = mode.groupBytes();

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
        const std::int64_t capacity = mode.capacity(size);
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
            const std::int64_t base = position / RecordingMode::kBlockBytes * groups;
            const std::int64_t inBlock = position % RecordingMode::kBlockBytes;
            const std::int64_t firstGroup = base + inBlock / groupBytes;
            // The sector's last group plus the next one, whose prediction starts
            // from a damaged sample; never past the block's last group.
            const std::int64_t lastGroup = base + std::min((inBlock + kSectorSize - 1) / groupBytes + 1, groups - 1);
            const std::int64_t from = std::max(firstGroup * RecordingMode::kSamplesPerGroup, event.offset);
            const std::int64_t to = std::min((lastGroup + 1) * RecordingMode::kSamplesPerGroup, reach);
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

#pragma once

#include "discreader/copy_observer.h"
#include "discreader/disc_geometry.h"
#include "discreader/sector_reader.h"

#include <cstdint>
#include <vector>

namespace tapegrove {

// The copy of a disc's sectors into an image, chunk by chunk, with retries of hard sectors.
struct DiscCopy {
    enum class End { Finished, Cancelled, Failed };

    struct Result {
        End end = End::Failed;
        // Unreadable sectors, ascending; each is 2048 zero bytes in the image.
        std::vector<std::int64_t> bad;
        // The first sector not copied when cancelled.
        std::int64_t stoppedAt = 0;
    };

    // Drive-read discs of this many sectors or more keep their last sectors unread: drives
    // report run-out sectors that cannot be read and would only cost retries.
    static constexpr std::int64_t kTailMinimumSectors = 201;
    static constexpr std::int64_t kTailSectors = 2;

    // The first sector of the unread tail, or the sector count when there is none.
    static std::int64_t tailStart(const DiscGeometry& geometry);

    // Copies every sector of the disc into imageFd at its place (sector k at k * 2048) trying
    // each hard sector `attempts` times. Asks for cancellation before every chunk outside the
    // tail. A write failure is reported through the observer; the image is neither flushed
    // nor closed here.
    static Result run(SectorReader& reader, const DiscGeometry& geometry, int attempts, int imageFd,
                      CopyObserver& observer);
};

} // namespace tapegrove

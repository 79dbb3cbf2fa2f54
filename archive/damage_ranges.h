#pragma once

#include <cstdint>
#include <utility>
#include <vector>

namespace tapegrove {

// A stretch of timeline samples [first, second): lower bound included, upper excluded.
using DamageRange = std::pair<std::int64_t, std::int64_t>;

namespace Integrity {

// Sorted by lower bound (stable), overlapping or touching ranges joined.
// Lives beside ArchiveImage::damage (archive/damage.cpp), which needs it; the
// texts of the same namespace are in render/integrity.h.
std::vector<DamageRange> merge(std::vector<DamageRange> ranges);

} // namespace Integrity
} // namespace tapegrove

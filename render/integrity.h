#pragma once

#include "archive/damage_ranges.h"

#include <QString>

#include <cstdint>
#include <vector>

namespace tapegrove::Integrity {

// Integrity::merge comes with archive/damage_ranges.h.

// "m:ss.ss" of a sample position at `rate` (positive), e.g. "1:01.44".
QString clock(std::int64_t sample, std::int64_t rate);

// "0:01.50–0:02.00, 1:05.00–1:06.25"; "" for no ranges.
QString describe(const std::vector<DamageRange>& ranges, std::int64_t rate);

} // namespace tapegrove::Integrity

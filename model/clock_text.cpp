#include "model/clock_text.h"

#include <cmath>
#include <cstdint>
#include <limits>

namespace tapegrove {

QString clock(double seconds)
{
    // Callers pass finite, non-negative times; anything else shows as 0:00
    // rather than overflowing the conversion.
    const double whole = std::trunc(seconds);
    const std::int64_t total =
        (std::isfinite(whole) && whole > 0 && whole < 9.0e18) ? static_cast<std::int64_t>(whole) : 0;
    return QString::asprintf("%lld:%02lld", static_cast<long long>(total / 60), static_cast<long long>(total % 60));
}

} // namespace tapegrove

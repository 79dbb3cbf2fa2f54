#include "ui/recorder_clock.h"

#include <cmath>
#include <cstdint>

namespace tapegrove {

namespace {
// 2^53 - 1: beyond it a double no longer holds every whole second.
constexpr double kLongest = 9007199254740991.0;
} // namespace

QString vsClock(double seconds)
{
    double t = seconds;
    if (std::isnan(t) || t < 0)
        t = 0;
    if (t > kLongest)
        t = kLongest;
    const auto n = static_cast<std::int64_t>(t);
    const auto hundredths = static_cast<int>((t - std::floor(t)) * 100);
    return QString::asprintf("%02lldh%02dm%02ds%02d", static_cast<long long>(n / 3600), static_cast<int>(n / 60 % 60),
                             static_cast<int>(n % 60), hundredths);
}

} // namespace tapegrove

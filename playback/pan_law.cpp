#include "playback/pan_law.h"

#include <algorithm>
#include <cmath>
#include <numbers>

namespace tapegrove {

PanLaw::Gains PanLaw::gains(float pan)
{
    const double p = std::isnan(pan) ? 0.0 : std::clamp(static_cast<double>(pan), -1.0, 1.0);
    const double angle = (p + 1.0) * std::numbers::pi / 4.0;
    // Exact ends: cos(pi/2) is 6e-17, not 0.
    if (p <= -1.0)
        return {1.0f, 0.0f};
    if (p >= 1.0)
        return {0.0f, 1.0f};
    return {static_cast<float>(std::cos(angle)), static_cast<float>(std::sin(angle))};
}

} // namespace tapegrove

/*
 * Chooses a tick step for the time ruler and lays the ticks on it. ticks converts the window to
 * seconds and asks step for a spacing that suits the seconds and the width. It then emits every
 * whole multiple of the step inside the window, and labelLeft places each label near its tick.
 */
#include "ui/timeline/ruler_ticks.h"

#include "model/clock_text.h"

#include <algorithm>
#include <array>
#include <cmath>

namespace tapegrove::RulerTicks {

double step(double seconds, double width)
{
    static constexpr std::array<double, 9> steps{1, 2, 5, 10, 15, 30, 60, 120, 300};
    for (const double candidate : steps) {
        // This is the distance in points between neighbouring ticks: 30 s over 700 points gives
        // about 47 at 2 s and about 117 at 5 s, so 5 is chosen.
        if (width / (seconds / candidate) >= kMinimumSpacing)
            return candidate;
    }
    return 600;
}

std::vector<RulerTick> ticks(const TimelineWindow& window, double rate, double width)
{
    const double first = window.start / rate;
    const double last = window.end / rate;
    // The floor keeps the step and the x division finite for an empty window.
    const double span = std::max(last - first, 0.001);
    const double every = step(span, width);
    std::vector<RulerTick> made;
    // Counted in whole steps, so that long windows gather no rounding.
    for (double index = std::ceil(first / every);; index += 1) {
        const double seconds = index * every;
        if (seconds > last)
            break;
        made.push_back(RulerTick{(seconds - first) / span * width, seconds, clock(seconds)});
    }
    return made;
}

double labelLeft(double tickX, double labelWidth, double width, double room)
{
    // The min pulls a label left when it would end past width + room: a tick at 500 with a
    // 22-point label and no room gives 478.
    return std::min(tickX + 3, width + room - labelWidth);
}

} // namespace tapegrove::RulerTicks

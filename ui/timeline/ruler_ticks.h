#pragma once

#include "ui/timeline/timeline_window.h"

#include <QString>

#include <vector>

namespace tapegrove {

// One second tick of the time ruler: where it lies and what it reads.
struct RulerTick {
    double x = 0;
    double seconds = 0;
    QString label;

    friend bool operator==(const RulerTick&, const RulerTick&) = default;
};

namespace RulerTicks {

// Neighbouring ticks are at least this far apart, when a step allows it.
inline constexpr double kMinimumSpacing = 70;

// The tick step in seconds for `seconds` of timeline over `width` points: the
// first of 1, 2, 5, 10, 15, 30, 60, 120 and 300 s that leaves the minimum
// spacing between ticks, else 600 s.
double step(double seconds, double width);

// The ticks over a ruler `width` wide, from the first whole step at or after
// the window's start to the last one at or before its end, labelled "m:ss".
std::vector<RulerTick> ticks(const TimelineWindow& window, double rate, double width);

// Where a tick's label `labelWidth` wide starts on a ruler `width` wide that
// has `room` points free past its right edge: 3 points right of its tick, so
// that it may run past the edge; a label that would still be cut moves left
// just enough to show whole, above its tick's mark.
double labelLeft(double tickX, double labelWidth, double width, double room);

} // namespace RulerTicks

} // namespace tapegrove

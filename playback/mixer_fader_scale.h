#pragma once

#include <QString>

#include <array>
#include <optional>
#include <utility>

namespace tapegrove {

// The console's fader law: a level in dB (absent: fully down) to a travel
// position 0-1 and back, piecewise linear between fixed anchors, and the
// level's display text. Pure functions, safe on any thread.
namespace MixerFaderScale {

// (dB, position) pairs, ascending in both.
inline constexpr std::array<std::pair<double, double>, 8> anchors{{
    {-96.0, 0.015},
    {-60.0, 0.08},
    {-48.0, 0.16},
    {-24.0, 0.38},
    {-12.0, 0.58},
    {-6.0, 0.73},
    {0.0, 0.9},
    {6.0, 1.0},
}};

// 0 for absent; otherwise 0.015-1 (the value clamped to -96…+6, NaN as -96).
double position(std::optional<float> decibels);
// Absent below 0.0075 (and for NaN), -96 up to 0.015, +6 from 1 up.
std::optional<float> decibels(double position);
// "−∞", "+3.0", "0.0", "-12.5".
QString text(std::optional<float> decibels);

} // namespace MixerFaderScale
} // namespace tapegrove

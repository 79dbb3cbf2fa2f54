#pragma once

#include <QString>

namespace tapegrove {

// What a console meter shows of a reading, as pure functions: 60 dB linear in
// dB, -60 dBFS and below at the bottom, 0 dBFS and above at the top.
namespace MixerMeterRules {

// 0-1 of the meter's height for a linear amplitude; 0 for silence and NaN.
double level(float amplitude);
// The bar's height in a meter `height` points high.
double barHeight(double height, float peak);
// How far above the bottom edge the 2-point held-peak line rests.
double heldLineLift(double height, float heldPeak);
// The accessibility value: "-12.3 dB", "3.5 dB", "−∞ dB".
QString valueText(float peak);

} // namespace MixerMeterRules
} // namespace tapegrove

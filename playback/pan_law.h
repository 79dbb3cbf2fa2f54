#pragma once

namespace tapegrove {

// How a mono channel's pan spreads it over the two outputs: equal power, so a
// sound keeps its loudness as it moves; -3 dB on each side at the centre,
// full level on one side at either end.
namespace PanLaw {

struct Gains {
    float left = 0.0f;
    float right = 0.0f;
};

// `pan` -1 (hard left) to +1 (hard right); outside values are clamped and NaN
// counts as the centre.
Gains gains(float pan);

} // namespace PanLaw
} // namespace tapegrove

#include "playback/mixer_meter_envelope.h"

#include <algorithm>
#include <cmath>

namespace tapegrove {

namespace {

// 10^(dB/20) with the exponent worked out in double precision and the power
// taken in single precision.
float decibelFactor(double decibels)
{
    return std::pow(10.0f, static_cast<float>(decibels / 20.0));
}

} // namespace

void MixerMeterEnvelope::update(float peak, double elapsed)
{
    const float p = (std::isfinite(peak) && peak >= 0.0f) ? peak : 0.0f;
    const double dt = std::isnan(elapsed) ? kMinStep : std::clamp(elapsed, kMinStep, kMaxStep);

    if (p >= level) {
        const auto k = static_cast<float>(1.0 - std::exp(-dt / kAttack));
        level = level + k * (p - level);
    } else {
        level = std::max(level * decibelFactor(-kReleaseDB * dt), p);
    }
    if (level < kFloor)
        level = 0.0f;

    if (p > 0.0f && p >= held) {
        // The raw peak is held, even below the floor the level shows.
        held = p;
        holdTime = kHold;
    } else {
        const double remaining = holdTime;
        holdTime = std::max(remaining - dt, 0.0);
        float value = held;
        if (dt >= remaining)
            value = held * decibelFactor(-kHeldFallDB * (dt - remaining));
        held = std::max(value, level);
        if (held < kFloor)
            held = 0.0f;
    }

    clipTime = p >= kClipLevel ? kClipTime : std::max(clipTime - dt, 0.0);
}

} // namespace tapegrove

/*
 * Pure functions that map linear amplitudes onto a 60 dB meter scale and format a peak as dB text.
 */
#include "ui/mixer/mixer_meter_rules.h"

#include "base/number_text.h"

#include <algorithm>
#include <cmath>

namespace tapegrove {

// E.g. 0.01 is -40 dB, giving (−40+60)/60 = 1/3; 0.001 gives 0; 1.5 exceeds 1 and is clamped. The
// negated test sends zero, negatives and NaN to 0 before log10.
double MixerMeterRules::level(float amplitude)
{
    if (!(amplitude > 0.0f))
        return 0.0;
    const double l = (20.0 * std::log10(static_cast<double>(amplitude)) + 60.0) / 60.0;
    if (std::isnan(l))
        return 0.0;
    return std::clamp(l, 0.0, 1.0);
}

double MixerMeterRules::barHeight(double height, float peak)
{
    return height * level(peak);
}

double MixerMeterRules::heldLineLift(double height, float heldPeak)
{
    return std::max(height * level(heldPeak) - 2.0, 0.0);
}

QString MixerMeterRules::valueText(float peak)
{
    // Zero, negative and NaN peaks all read as minus infinity.
    if (!(peak > 0.0f))
        return QStringLiteral("\u2212\u221E dB");
    return fixedText(20.0 * std::log10(static_cast<double>(peak)), 1) + QStringLiteral(" dB");
}

} // namespace tapegrove

#include "playback/mixer_fader_scale.h"

#include "base/number_text.h"

#include <algorithm>
#include <cmath>

namespace tapegrove {

double MixerFaderScale::position(std::optional<float> decibels)
{
    if (!decibels)
        return 0.0;
    const float level = std::isnan(*decibels) ? -96.0f : std::clamp(*decibels, -96.0f, 6.0f);
    const auto x = static_cast<double>(level);
    for (std::size_t k = 1; k < anchors.size(); ++k) {
        const auto [d1, p1] = anchors[k];
        if (d1 >= x) {
            const auto [d0, p0] = anchors[k - 1];
            return p0 + (p1 - p0) * (x - d0) / (d1 - d0);
        }
    }
    return anchors.back().second; // not reached: x <= +6
}

std::optional<float> MixerFaderScale::decibels(double position)
{
    if (std::isnan(position) || position < 0.0075)
        return std::nullopt;
    if (position <= 0.015)
        return -96.0f;
    const double p = std::min(position, 1.0);
    for (std::size_t k = 1; k < anchors.size(); ++k) {
        const auto [d1, p1] = anchors[k];
        if (p1 >= p) {
            const auto [d0, p0] = anchors[k - 1];
            return static_cast<float>(d0 + (d1 - d0) * (p - p0) / (p1 - p0));
        }
    }
    return 6.0f; // not reached: p <= 1
}

QString MixerFaderScale::text(std::optional<float> decibels)
{
    if (!decibels)
        return QStringLiteral("\u2212\u221E");
    const QString digits = fixedText(static_cast<double>(*decibels), 1);
    return *decibels > 0.0f ? QLatin1Char('+') + digits : digits;
}

} // namespace tapegrove

/*
 * Turns a console control's size and 0-1 position into cap and knob geometry, drag results, value
 * texts and scale ticks, all as stateless functions. The fader functions share one mapping.
 * capCentre places the cap line, faderPosition inverts it, and grabOffset decides whether a click
 * keeps its distance to that line. On the scale, faderTicks lays out every tick, printedFaderTicks
 * removes labels that would collide, and faderLabelBox places the labels that remain.
 */
#include "ui/mixer/mixer_hardware_rules.h"

#include "playback/mixer_fader_scale.h"

#include <algorithm>
#include <array>
#include <cmath>

namespace tapegrove {

double MixerHardwareRules::clamp(double position)
{
    // NaN fails every comparison and would pass straight through std::clamp, so it is mapped to 0
    // first.
    if (std::isnan(position))
        return 0.0;
    return std::clamp(position, 0.0, 1.0);
}

double MixerHardwareRules::faderTravel(double height)
{
    // The floor of 25 leaves at least 1 point of travel. Height 300 gives 250 - 24 = 226, while
    // heights 75 and 20 both give 25 - 24 = 1.
    return std::max(height - kFaderBottom, 25.0) - kFaderTop;
}

double MixerHardwareRules::faderHeight(double travel)
{
    return std::max(travel, 1.0) + kFaderTop + kFaderBottom;
}

double MixerHardwareRules::capCentre(double position, double height)
{
    // At height 300, position 0.5 gives 24 + 226 * 0.5 = 137.
    return kFaderTop + faderTravel(height) * (1.0 - position);
}

double MixerHardwareRules::faderPosition(double y, double offset, double height)
{
    // Inverts capCentre for the line at y - offset. At height 300, y 157 with offset 20 gives 1 -
    // 113 / 226 = 0.5.
    return clamp(1.0 - (y - offset - kFaderTop) / faderTravel(height));
}

double MixerHardwareRules::grabOffset(double y, double position, double height)
{
    const double distance = y - capCentre(position, height);
    // Within 23 points, inclusive, the offset is kept so the cap does not jump. Farther away, 0
    // makes faderPosition put the line under the click.
    return std::abs(distance) <= kGrabDistance ? distance : 0.0;
}

double MixerHardwareRules::panDrag(double initial, QPointF anchor, QPointF point)
{
    // Moving right and moving up both add. 18 points right from 0.5 gives 0.6, so 90 points reach
    // either end from the centre.
    return clamp(initial + ((point.x() - anchor.x()) + (anchor.y() - point.y())) / kPanSweep);
}

double MixerHardwareRules::doubleClickPosition(MixerHardwareKind kind)
{
    return kind == MixerHardwareKind::Pan ? 0.5 : MixerFaderScale::position(0.0f);
}

QString MixerHardwareRules::panText(double position)
{
    // std::round takes halves away from zero.
    const auto n = static_cast<long long>(std::round((2.0 * clamp(position) - 1.0) * 100.0));
    // 0.5024 maps to 0.48, which rounds to 0 and reads C. 0.504 maps to 0.8 and reads R1.
    if (n == 0)
        return QStringLiteral("C");
    return n < 0 ? QStringLiteral("L%1").arg(-n) : QStringLiteral("R%1").arg(n);
}

QString MixerHardwareRules::faderText(double position)
{
    return MixerFaderScale::text(MixerFaderScale::decibels(position)) + QStringLiteral(" dB");
}

QString MixerHardwareRules::valueText(MixerHardwareKind kind, double position)
{
    return kind == MixerHardwareKind::Pan ? panText(position) : faderText(position);
}

std::vector<MixerHardwareRules::FaderTick> MixerHardwareRules::faderTicks(double width)
{
    static constexpr std::array wide{-60, -48, -36, -24, -18, -12, -8, -4, 0, 4, 6};
    static constexpr std::array narrowLabels{-60, -48, -24, -12, 0, 6};
    const bool labelsAll = width > 54.0;
    std::vector<FaderTick> ticks;
    // Steps of 2 give 34 ticks. Every entry of wide is even, so all 11 are found.
    for (int level = -60; level <= 6; level += 2) {
        FaderTick tick{level, std::find(wide.begin(), wide.end(), level) != wide.end(), std::nullopt};
        if (tick.wide
            && (labelsAll || std::find(narrowLabels.begin(), narrowLabels.end(), level) != narrowLabels.end()))
            tick.label = level > 0 ? QStringLiteral("+%1").arg(level) : QString::number(level);
        ticks.push_back(tick);
    }
    return ticks;
}

std::vector<MixerHardwareRules::FaderTick> MixerHardwareRules::printedFaderTicks(double width, double height,
                                                                                 double labelHeight)
{
    static constexpr std::array weight{0, 6, -60, -12, -24, -48, 4, -4, -8, -18, -36};
    std::vector<FaderTick> ticks = faderTicks(width);
    std::vector<double> printed;
    // A heavier label claims its place first. A later one within labelHeight of a placed label
    // loses its text, but its tick stays.
    for (const int level : weight) {
        const auto tick = std::find_if(ticks.begin(), ticks.end(),
                                       [level](const FaderTick& candidate) { return candidate.decibels == level; });
        if (tick == ticks.end() || !tick->label)
            continue;
        const double y = capCentre(MixerFaderScale::position(static_cast<float>(level)), height);
        const bool overlaps = std::any_of(printed.begin(), printed.end(),
                                          [&](double other) { return std::abs(other - y) < labelHeight; });
        if (overlaps)
            tick->label.reset();
        else
            printed.push_back(y);
    }
    return ticks;
}

QRectF MixerHardwareRules::faderLabelBox(double width, double y, double textWidth, double room)
{
    // The left ticks start 10 points left of the face's middle.
    const double right = width / 2.0 - 11.0;
    // left never exceeds 0 and never falls below -room. Width 43 with text 12.6 gives right 10.5
    // and left -2.1.
    const double left = std::max(std::min(right - textWidth, 0.0), -room);
    return {left, y - 4.0, right - left, 10.0};
}

double MixerHardwareRules::panMarkAngle(int i)
{
    return i * 30.0 - 90.0;
}

double MixerHardwareRules::panPointerAngle(double position)
{
    // A 270-degree sweep: position 0.5 gives 135 - 225 = -90.
    return clamp(position) * 270.0 - 225.0;
}

} // namespace tapegrove

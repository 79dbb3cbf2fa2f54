/*
 * Turns a lane's sample window into point rectangles for the lane canvas. Each drawing function
 * walks its input, maps sample positions through Lane::x and appends rectangles to the caller's
 * buffer without clearing it. Lane::span keeps the divisor at least one sample. reaches is the
 * shared test that drops intervals lying wholly left or right of the lane before any rectangle is
 * made.
 */
#include "ui/timeline/lane_drawing.h"

#include <algorithm>
#include <cmath>

namespace tapegrove::LaneDrawing {

double Lane::span() const
{
    // Clamping to 1 keeps x from dividing by zero when start equals end: a window {500, 500} has
    // span 1, so sample 500.5 over 10 points maps to 5.
    return std::max(window.end - window.start, 1.0);
}

double Lane::x(double sample) const
{
    // A linear map: the window start lands on 0 and its end on width, and samples outside the
    // window give negative x or x past width.
    return (sample - window.start) / span() * width;
}

bool Lane::reaches(double a, double b) const
{
    // Both ends are inclusive, so an interval that ends exactly at the window start, or starts
    // exactly at its end, still counts.
    return x(b) >= 0 && x(a) <= width;
}

double alpha(bool dimmed)
{
    return dimmed ? 0.22 : 1.0;
}

double barOpacity(bool dimmed)
{
    return dimmed ? 0.11 : 0.5;
}

void blocks(const Lane& lane, const std::vector<AudioTrack>& tracks, std::vector<QRectF>& out)
{
    for (const AudioTrack& track : tracks) {
        for (const AudioEvent& event : track.events) {
            const auto a = static_cast<double>(event.start);
            const auto b = static_cast<double>(event.end);
            if (!lane.reaches(a, b))
                continue;
            // Clamping to -2 and to width + 2 lets a crossing block run 2 points past the edge.
            // The width floor of 1 keeps an empty event visible: event 1400–1400 in window
            // 1000–2000 over 100 points gives a 1-point block at x 40.
            const double left = std::max(lane.x(a), -2.0);
            const double width = std::max(std::min(lane.x(b), lane.width + 2) - left, 1.0);
            out.emplace_back(left, 3, width, lane.height - 6);
        }
    }
}

void bars(const Lane& lane, const std::vector<AudioTrack>& tracks, std::vector<QRectF>& out)
{
    for (const AudioTrack& track : tracks) {
        for (const AudioEvent& event : track.events) {
            const auto a = static_cast<double>(event.start);
            const auto b = static_cast<double>(event.end);
            if (!lane.reaches(a, b))
                continue;
            // Unlike blocks, bars clamp to the lane itself, so an event from -100 in window 0–1000
            // starts at 0.
            const double left = std::max(lane.x(a), 0.0);
            const double width = std::max(std::min(lane.x(b), lane.width) - left, 1.0);
            out.emplace_back(left, lane.height - 5, width, 2);
        }
    }
}

void waveColumns(const Lane& lane, const std::vector<TrackWave>& waves, std::int64_t samplesPerBin, int from, int to,
                 std::vector<QRectF>& out)
{
    if (lane.width <= 0 || waves.empty())
        return;
    // Samples per column; the bins a column covers come from integer division of its sample range
    // by the bin length.
    const double perPoint = lane.span() / lane.width;
    const double middle = lane.height / 2;
    const double reach = lane.height / 2 - 5;
    const std::int64_t bin = std::max<std::int64_t>(samplesPerBin, 1);
    // Columns stop at the lane's rounded-up width even when `to` asks for more.
    const int last = std::min(to, static_cast<int>(std::ceil(lane.width)));
    for (int column = std::max(from, 0); column < last; ++column) {
        const double s0 = lane.window.start + column * perPoint;
        // The column covers at least one bin, so a deep zoom repeats a bin.
        const std::int64_t b0 = static_cast<std::int64_t>(s0) / bin;
        // hi is an exclusive bound of at least b0 + 1, so a column narrower than a bin still reads
        // one bin. With window 0–800 over 4 points and 100-sample bins, column 0 reads bins 0 to
        // 2, reaching into its neighbour's first bin.
        const std::int64_t b1 = static_cast<std::int64_t>(s0 + perPoint) / bin + 1;
        const std::int64_t hi = std::max(b0 + 1, b1);
        int peak = 0;
        for (const TrackWave& wave : waves) {
            // Bin indices are counted along the timeline. Subtracting wave.first turns them into
            // indices into this wave's bins, clamped to what it stores, so a wave that starts
            // later contributes only where it overlaps.
            const std::int64_t lo = std::max<std::int64_t>(b0 - wave.first, 0);
            const std::int64_t up =
                std::min<std::int64_t>(static_cast<std::int64_t>(wave.bins.size()), hi - wave.first);
            if (lo < up)
                peak = std::max<int>(peak, *std::max_element(wave.bins.begin() + lo, wave.bins.begin() + up));
        }
        // Peaks of 0 and 1 draw nothing.
        if (peak <= 1)
            continue;
        // Square-root scaling: at height 42 the reach is 16, so peak 255 gives half 16, a 32-point
        // column from 5 to 37. The 1-point floor keeps a mark when the scaled height falls under a
        // point.
        const double half = std::sqrt(peak / 255.0) * reach;
        out.emplace_back(column, middle - half, 1, std::max(2 * half, 1.0));
    }
}

void damageMarks(const Lane& lane, const std::vector<DamageRange>& damage, std::vector<QRectF>& out)
{
    for (const DamageRange& range : damage) {
        const auto a = static_cast<double>(range.first);
        const auto b = static_cast<double>(range.second);
        if (!lane.reaches(a, b))
            continue;
        // Not clamped, so x may be negative or past width; the 2-point floor keeps a one-sample
        // range visible.
        out.emplace_back(lane.x(a), 0, std::max(lane.x(b) - lane.x(a), 2.0), lane.height);
    }
}

} // namespace tapegrove::LaneDrawing

/*
 * Maps between sample positions, seconds and pixel x for the timeline. songLength gives a song's
 * length in samples, window turns that length, a zoom and a scroll into the visible span, and x,
 * secondsAt and playheadX convert through that span. Every function is pure, and rulerSeeks
 * decides whether input on the ruler seeks.
 */
#include "ui/timeline/timeline_window.h"

#include <algorithm>
#include <cmath>

namespace tapegrove::TimelineMath {

double songLength(const MusicProject& project)
{
    // Starting at 1 keeps the length positive for an empty song, so the window's span is never
    // zero when x divides by it.
    std::int64_t longest = 1;
    for (const AudioTrack& track : project.tracks)
        longest = std::max(longest, track.end());
    return static_cast<double>(longest);
}

TimelineWindow window(double length, double zoom, double scroll)
{
    // Each zoom step halves the span. For length 3200 at zoom 1 the span is 1600, and scroll 0.5
    // puts start at (3200−1600)×0.5 = 800.
    const double visible = length / std::exp2(zoom);
    const double start = (length - visible) * scroll;
    return {start, start + visible};
}

double x(const TimelineWindow& window, double sample, double offset, double width)
{
    return offset + (sample - window.start) / (window.end - window.start) * width;
}

double secondsAt(const TimelineWindow& window, double rate, double x, double width)
{
    // A zero-width ruler yields the window's start instead of dividing by zero.
    const double fraction = width > 0 ? std::clamp(x, 0.0, width) / width : 0.0;
    return (window.start + (window.end - window.start) * fraction) / rate;
}

std::optional<double> playheadX(const TimelineWindow& window, double rate, std::optional<double> seconds, double offset,
                                double width)
{
    if (!seconds)
        return std::nullopt;
    const double sample = *seconds * rate;
    if (sample < window.start || sample > window.end)
        return std::nullopt;
    return x(window, sample, offset, width);
}

bool rulerSeeks(bool hasSeekAction, bool hasPlayhead, bool preparing)
{
    return hasSeekAction || (hasPlayhead && !preparing);
}

} // namespace tapegrove::TimelineMath

#pragma once

#include "archive/song_model.h"

#include <optional>

namespace tapegrove {

// The visible part of a song's timeline: the first and last sample positions
// (fractional, both shown) spread across a lane. Every view of a timeline maps
// positions through it, so the ruler, the playhead and the lanes agree.
struct TimelineWindow {
    double start = 0;
    double end = 1;

    friend bool operator==(const TimelineWindow&, const TimelineWindow&) = default;
};

namespace TimelineMath {

// The largest V-Track end of the song, hidden V-Tracks included; at least 1.
double songLength(const MusicProject& project);

// The visible part of a song `length` samples long: 1/2^zoom of it, `scroll`
// being the fraction of the hidden rest that lies left of it.
TimelineWindow window(double length, double zoom, double scroll);

// The x of a sample position over a lane `width` wide that begins at `offset`.
double x(const TimelineWindow& window, double sample, double offset, double width);

// The song-timeline seconds under a pointer at `x` on a ruler `width` wide; x
// is clamped to the ruler, so a drag past either end lands on that end.
double secondsAt(const TimelineWindow& window, double rate, double x, double width);

// The centre of the playhead line for a playhead at `seconds`; absent when
// there is no playhead or it lies outside the window (whose ends count).
std::optional<double> playheadX(const TimelineWindow& window, double rate, std::optional<double> seconds, double offset,
                                double width);

// Whether a click or drag on the ruler moves anything: a caller's own seek
// action always does; the preview player only while it has a playhead and
// is not preparing a preview.
bool rulerSeeks(bool hasSeekAction, bool hasPlayhead, bool preparing);

} // namespace TimelineMath

} // namespace tapegrove

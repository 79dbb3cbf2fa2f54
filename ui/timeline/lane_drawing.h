#pragma once

#include "archive/damage_ranges.h"
#include "archive/song_model.h"
#include "playback/track_wave.h"
#include "ui/timeline/timeline_window.h"

#include <QRectF>

#include <cstdint>
#include <vector>

namespace tapegrove {

// The geometry of a timeline lane `width` x `height` points over a window:
// event blocks, event bars, waveform columns and damage marks. The lane
// canvas paints what these give; each appends to `out`, so that a painter
// reuses one buffer from paint to paint.
namespace LaneDrawing {

struct Lane {
    TimelineWindow window;
    double width = 0;
    double height = 0;

    // The window's span, at least one sample.
    double span() const;
    double x(double sample) const;
    // An interval from sample a to b is drawn only when it reaches the lane.
    bool reaches(double a, double b) const;
};

// Opacity of everything but the damage marks: faint when the active scene
// leaves the row's V-Tracks out.
double alpha(bool dimmed);
double barOpacity(bool dimmed);

// Rounded blocks, one per event, running 2 points past an edge they cross.
void blocks(const Lane& lane, const std::vector<AudioTrack>& tracks, std::vector<QRectF>& out);
// The thin bars of an expanded group's lane, 2 points high and 5 above the bottom.
void bars(const Lane& lane, const std::vector<AudioTrack>& tracks, std::vector<QRectF>& out);
// One rectangle per column x in [from, to) whose loudest covered bin of any
// wave is above 1, centred on the middle line, its height growing with the
// square root of the peak. `samplesPerBin` is at least 1.
void waveColumns(const Lane& lane, const std::vector<TrackWave>& waves, std::int64_t samplesPerBin, int from, int to,
                 std::vector<QRectF>& out);
// Full-height marks over damaged stretches, at least 2 points wide, not
// clamped to the lane.
void damageMarks(const Lane& lane, const std::vector<DamageRange>& damage, std::vector<QRectF>& out);

} // namespace LaneDrawing

} // namespace tapegrove

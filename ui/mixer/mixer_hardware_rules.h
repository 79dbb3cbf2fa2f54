#pragma once

#include <QPointF>
#include <QRectF>
#include <QString>

#include <optional>
#include <vector>

namespace tapegrove {

// Which of the console's two drawn controls a hardware control is.
enum class MixerHardwareKind { Fader, Pan };

// The geometry, gestures and value texts of the console's fader and pan knob,
// as pure functions of the control's size and position (0-1). Coordinates
// grow downward from the control's top edge.
namespace MixerHardwareRules {

// Fader cap: the distance from the top edge to the cap's centre line at
// position 1, and how far from that line a click still grabs the cap.
inline constexpr double kFaderTop = 24.0;
// Below the cap's lowest centre line: half the cap and the value readout.
inline constexpr double kFaderBottom = 50.0;
inline constexpr double kGrabDistance = 23.0;
// Points of pointer movement that sweep a pan knob's whole range.
inline constexpr double kPanSweep = 180.0;
// One arrow key or accessibility step.
inline constexpr double kStep = 0.01;

// Clamped to 0-1; not-a-number gives 0.
double clamp(double position);

// The fader's travel in a control `height` points high (at least 1).
double faderTravel(double height);
// How high a fader is whose travel is `travel` points (at least 1).
double faderHeight(double travel);
// The cap's centre line at `position`.
double capCentre(double position, double height);
// The position that puts the cap's centre line `offset` points above `y`.
double faderPosition(double y, double offset, double height);
// For a click at `y`: its distance to the cap's centre line when it grabs the
// cap, else 0 (the cap jumps to the click).
double grabOffset(double y, double position, double height);

// A pan knob dragged from `anchor` to `point`, right or up turning clockwise.
double panDrag(double initial, QPointF anchor, QPointF point);
// What a double click sets: centre for a pan, 0 dB for a fader.
double doubleClickPosition(MixerHardwareKind kind);

// "L100" … "C" … "R100".
QString panText(double position);
// The fader law's text of the position's level, then " dB" ("0.0 dB", "−∞ dB").
QString faderText(double position);
QString valueText(MixerHardwareKind kind, double position);

// One line of the fader's printed scale.
struct FaderTick {
    int decibels = 0;
    bool wide = false;
    std::optional<QString> label; // printed beside wide ticks only

    friend bool operator==(const FaderTick&, const FaderTick&) = default;
};
// -60 to +6 dB in steps of 2; a fader up to 54 points wide labels fewer ticks.
std::vector<FaderTick> faderTicks(double width);
// The ticks as a fader `width` x `height` prints them, its labels
// `labelHeight` points high with their air: a label that would overlap one of
// more weight is left out and its tick stays. 0 dB weighs most, then the ends
// of the scale, then the levels a narrow fader labels, then the rest from the
// top down.
std::vector<FaderTick> printedFaderTicks(double width, double height, double labelHeight);

// The box a scale label `textWidth` points wide is drawn in, right-aligned,
// beside its tick at `y` on a fader face `width` points wide: it ends a point
// short of the tick and starts where the text needs it to, which on a narrow
// fader lies left of the face, in the `room` points the strip leaves free
// there, and never further left than that.
QRectF faderLabelBox(double width, double y, double textWidth, double room);

// Angles in degrees from the +x axis, clockwise on screen (-90 is straight up).
// The nine marks of the pan arc, i = -4 … 4.
double panMarkAngle(int i);
// The pan pointer: -225 at full left, -90 at centre, +45 at full right.
double panPointerAngle(double position);

} // namespace MixerHardwareRules
} // namespace tapegrove

#pragma once

#include "archive/mix_scene.h"
#include "archive/song_model.h"
#include "ui/timeline/timeline_window.h"

#include <QString>

#include <cstdint>

namespace tapegrove {

// What the mixer tab shows, as pure functions of the song, the mixer's flags
// and the tab's zoom and scroll.
namespace MixerTabRules {

inline constexpr double kMasterWidth = 76;
inline constexpr double kMinStripWidth = 49;
inline constexpr double kMaxZoom = 5;

// TimelineMath::window with zoom held to 0-kMaxZoom and scroll to 0-1 (NaN
// as 0).
TimelineWindow window(double total, double zoom, double scroll);
// The scroll slider is there only while zoomed in.
bool showsScroll(double zoom);
// Each of the sixteen strips' width in a console `width` points wide.
double stripWidth(double width);

// A strip from top to bottom: the meter window, the control column, then the
// fader below a gap. The meter window gives up height first when the console
// is short, down to its shortest; the fader never gets less than its
// shortest travel, and below that the console scrolls down.
inline constexpr double kMeterWindowHeight = 122;
inline constexpr double kShortestMeterWindow = 80;
inline constexpr double kControlColumnHeight = 190;
inline constexpr double kFaderGap = 6;
// The strip's room either side of the fader's face, which the fader spans so
// that its scale labels may reach into it.
inline constexpr int kFaderSideRoom = 3;
inline constexpr double kShortestFaderTravel = 120;

struct ConsoleGeometry {
    double stripWidth = 0;
    double stripHeight = 0; // every strip's, the master's less a bar below the strips
    double meterWindow = 0;
    bool scrollsAcross = false;
    bool scrollsDown = false;

    friend bool operator==(const ConsoleGeometry&, const ConsoleGeometry&) = default;
};
// The console in a room `width` x `height` points whose scroll bars are `bar`
// points thick: a bar across takes height from the strips, a bar down takes
// width from them.
ConsoleGeometry console(double width, double height, double bar);

// The preparation bar.
enum class StateButton { None, Prepare, Cancel };
struct Preparation {
    QString status;
    StateButton button = StateButton::None;
    bool buttonEnabled = false;
    bool clearEnabled = false;

    friend bool operator==(const Preparation&, const Preparation&) = default;
};
Preparation preparation(bool preparing, bool ready, bool busy, bool supported);

// A scene button: selected when the mixer's state came from that scene.
struct SceneFace {
    QString title;
    bool star = false; // the scene last used on the recorder
    bool selected = false;
    QString accessibleValue; // "Selecionada" or empty

    friend bool operator==(const SceneFace&, const SceneFace&) = default;
};
SceneFace sceneFace(const MixScene& scene, std::optional<int> stateScene);

} // namespace MixerTabRules
} // namespace tapegrove

/*
 * Pure rules behind the mixer tab, with no state. window clamps zoom and scroll before passing
 * them to TimelineMath. console fits the strips and meter window into the given size and decides
 * which scroll bars appear. preparation maps the engine's flags to the bar's text and button, and
 * sceneFace maps a scene to its button's face.
 */
#include "ui/mixer/mixer_tab_rules.h"

#include "ui/mixer/mixer_hardware_rules.h"
#include "ui/ui_text.h"

#include <algorithm>
#include <cmath>

namespace tapegrove {

TimelineWindow MixerTabRules::window(double total, double zoom, double scroll)
{
    const double z = std::isnan(zoom) ? 0.0 : std::clamp(zoom, 0.0, kMaxZoom);
    const double s = std::isnan(scroll) ? 0.0 : std::clamp(scroll, 0.0, 1.0);
    return TimelineMath::window(total, z, s);
}

bool MixerTabRules::showsScroll(double zoom)
{
    // A zoom of 0.01 or less counts as the whole song, so the scroll slider is hidden.
    return zoom > 0.01;
}

double MixerTabRules::stripWidth(double width)
{
    // The width left after the master strip is shared among 16 strips, never below kMinStripWidth
    // each.
    return std::max((width - kMasterWidth) / 16.0, kMinStripWidth);
}

MixerTabRules::ConsoleGeometry MixerTabRules::console(double width, double height, double bar)
{
    const double w = std::isnan(width) ? 0.0 : width;
    const double h = std::isnan(height) ? 0.0 : height;
    // The height that must fit below the meter window: the control column, the gap and the
    // shortest fader.
    const double below = kControlColumnHeight + kFaderGap + MixerHardwareRules::faderHeight(kShortestFaderTravel);
    ConsoleGeometry geometry;
    // Each bar can only bring the other one in, so two rounds settle them.
    for (int round = 0; round < 2; ++round) {
        // The first round assumes no vertical bar; if the strips come out too tall, the second
        // round takes the bar's width off, which may bring in the horizontal bar and shorten the
        // height again.
        const double across = w - (geometry.scrollsDown ? bar : 0.0);
        geometry.stripWidth = stripWidth(across);
        geometry.scrollsAcross = across < 16 * kMinStripWidth + kMasterWidth;
        const double down = h - (geometry.scrollsAcross ? bar : 0.0);
        // The meter window shrinks with the room down to kShortestMeterWindow; if even that does
        // not fit, the strip grows taller than the room and scrollsDown turns on.
        geometry.meterWindow = std::clamp(down - below, kShortestMeterWindow, kMeterWindowHeight);
        geometry.stripHeight = std::max(down, geometry.meterWindow + below);
        geometry.scrollsDown = geometry.stripHeight > down;
    }
    return geometry;
}

MixerTabRules::Preparation MixerTabRules::preparation(bool preparing, bool ready, bool busy, bool supported)
{
    Preparation bar;
    // Clearing the cache is allowed in every state while the model is not busy.
    bar.clearEnabled = !busy;
    if (preparing) {
        bar.status = uiText("Preparando cache do mixer…");
        bar.button = StateButton::Cancel;
        bar.buttonEnabled = true;
    } else if (ready) {
        bar.status = uiText("Mixer pronto");
    } else {
        bar.status = uiText("Prepare o mixer ou toque Play para carregar o áudio.");
        bar.button = StateButton::Prepare;
        bar.buttonEnabled = !busy && supported;
    }
    return bar;
}

MixerTabRules::SceneFace MixerTabRules::sceneFace(const MixScene& scene, std::optional<int> stateScene)
{
    SceneFace face;
    face.title = scene.title();
    face.star = scene.lastUsed;
    // A scene is selected only when the mixer state names a scene with the same index; with no
    // state scene, none is selected.
    face.selected = stateScene && *stateScene == scene.index;
    face.accessibleValue = face.selected ? uiText("Selecionada") : QString();
    return face;
}

} // namespace tapegrove

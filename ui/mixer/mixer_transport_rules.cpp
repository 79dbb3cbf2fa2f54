/*
 * Turns the mixer's and the model's state into what the transport bar shows, and converts between
 * zoom values and whole slider steps.
 */
#include "ui/mixer/mixer_transport_rules.h"

#include "ui/recorder_clock.h"
#include "ui/ui_text.h"

#include <algorithm>
#include <cmath>

namespace tapegrove {

// The clock shows the engine's position only once the mixer is ready, and the cue before that.
// Play needs a selected, supported song and a model that is not busy.
MixerTransportRules::TransportView MixerTransportRules::transport(bool playing, bool ready, double position, double cue,
                                                                  bool busy, const MusicProject* project, double total)
{
    TransportView view;
    view.playTitle = playing ? uiText("Pausar") : uiText("Tocar mix");
    view.playSymbol = playing ? QStringLiteral("pause.fill") : QStringLiteral("play.fill");
    view.playEnabled = !busy && project && project->supported();
    view.clock = vsClock(ready ? position : cue);
    view.length = QStringLiteral("/ ") + vsClock(total);
    return view;
}

// NaN gives step 0. Otherwise the zoom is held to 0-5, scaled to 500 steps and rounded: 2.5 gives
// 250, 9 gives 500 and -1 gives 0.
int MixerTransportRules::zoomStep(double zoom)
{
    if (std::isnan(zoom))
        return 0;
    return static_cast<int>(std::lround(std::clamp(zoom, 0.0, kMaxZoom) / kMaxZoom * kZoomSteps));
}

double MixerTransportRules::zoomOfStep(int step)
{
    // The step is held to 0-500 first, so 900 gives 5.0; 100 gives 1.0.
    return std::clamp(step, 0, kZoomSteps) * kMaxZoom / kZoomSteps;
}

} // namespace tapegrove

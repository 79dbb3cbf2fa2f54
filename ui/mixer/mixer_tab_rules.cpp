#include "ui/mixer/mixer_tab_rules.h"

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
    return zoom > 0.01;
}

double MixerTabRules::stripWidth(double width)
{
    return std::max((width - kMasterWidth) / 16.0, kMinStripWidth);
}

MixerTabRules::Preparation MixerTabRules::preparation(bool preparing, bool ready, bool busy, bool supported)
{
    Preparation bar;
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
    face.selected = stateScene && *stateScene == scene.index;
    face.accessibleValue = face.selected ? uiText("Selecionada") : QString();
    return face;
}

} // namespace tapegrove

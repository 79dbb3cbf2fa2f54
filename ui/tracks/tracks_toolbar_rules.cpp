#include "ui/tracks/tracks_toolbar_rules.h"

#include "ui/tracks/tracks_tab_rules.h"
#include "ui/ui_text.h"

#include <algorithm>
#include <cmath>

namespace tapegrove::TracksToolbarRules {

QString counts(std::size_t visibleGroups, std::size_t tracks)
{
    return uiFormat("%lld grupos · %lld V-Tracks", static_cast<long long>(visibleGroups),
                    static_cast<long long>(tracks));
}

QString hideTinyLabel(int hiddenCount)
{
    const QString suffix =
        hiddenCount > 0 ? QStringLiteral(" (") + QString::number(hiddenCount) + QLatin1Char(')') : QString();
    return uiText("Ocultar < 1 s") + suffix;
}

bool showsSceneMenu(const std::vector<MixScene>& scenes)
{
    return scenes.size() >= 2;
}

QString sceneMenuTitle(const std::optional<MixScene>& activeScene)
{
    return activeScene ? activeScene->title() : uiText("Destacar cena");
}

int zoomToSlider(double zoomLevel)
{
    const double fraction = std::clamp(zoomLevel / TracksTabRules::kMaximumZoom, 0.0, 1.0);
    return static_cast<int>(std::lround(fraction * kZoomSteps));
}

double sliderToZoom(int value)
{
    return std::clamp(value, 0, kZoomSteps) * TracksTabRules::kMaximumZoom / kZoomSteps;
}

} // namespace tapegrove::TracksToolbarRules

#pragma once

#include "archive/mix_scene.h"

#include <QString>

#include <cstddef>
#include <optional>
#include <vector>

namespace tapegrove {

// The texts and rules of the strip above the tracks timeline.
namespace TracksToolbarRules {

// "%lld grupos · %lld V-Tracks": the groups with a visible V-Track, and
// every V-Track of the song, hidden ones included.
QString counts(std::size_t visibleGroups, std::size_t tracks);
// "Ocultar < 1 s", with " (n)" while the filter hides n V-Tracks.
QString hideTinyLabel(int hiddenCount);
// The scene menu needs a stored scene besides the mix as saved.
bool showsSceneMenu(const std::vector<MixScene>& scenes);
// The active scene's title, else "Destacar cena".
QString sceneMenuTitle(const std::optional<MixScene>& activeScene);

// The zoom slider's integer steps: fine enough to feel continuous.
inline constexpr int kZoomSteps = 1000;
int zoomToSlider(double zoomLevel);
double sliderToZoom(int value);

} // namespace TracksToolbarRules

} // namespace tapegrove

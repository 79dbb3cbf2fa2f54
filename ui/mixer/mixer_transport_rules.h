#pragma once

#include "archive/song_model.h"

#include <QString>

namespace tapegrove {

// What the mixer's transport bar shows, as pure functions of the mixer's and
// the model's published state.
namespace MixerTransportRules {

struct TransportView {
    QString playTitle;  // "Pausar" while the mixer plays, else "Tocar mix"
    QString playSymbol; // "pause.fill" or "play.fill"
    bool playEnabled = false;
    QString clock;  // the mixer's position once ready, else the cue
    QString length; // "/ 01h02m03s50"

    friend bool operator==(const TransportView&, const TransportView&) = default;
};

// `project` absent when no song is selected; `total` the song's length in seconds.
TransportView transport(bool playing, bool ready, double position, double cue, bool busy, const MusicProject* project,
                        double total);

// The zoom slider's range and its steps (the slider counts whole steps).
inline constexpr double kMaxZoom = 5.0;
inline constexpr int kZoomSteps = 500;
int zoomStep(double zoom);
double zoomOfStep(int step);

} // namespace MixerTransportRules
} // namespace tapegrove

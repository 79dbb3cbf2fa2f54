#pragma once

#include "archive/project_metadata.h"
#include "ui/shell_features.h"

#include <QString>

#include <optional>

namespace tapegrove {

class PreviewPlayer;
class TapegroveModel;

// What the toolbar's transport shows and allows, taken from the model, its
// preview player and its mixer.
struct TransportState {
    bool hasSong = false;
    bool songSupported = false;
    QString songName;
    std::optional<TempoCandidate> tempo; // the song's first tempo entry
    bool mixerTransport = false;         // the transport drives the mixer
    bool mixerTab = false;               // the mixer tab is shown
    bool mixerReady = false;
    bool mixerPreparing = false;
    bool mixerPlaying = false;
    bool previewPlaying = false;
    bool previewPreparing = false;
    QString previewTitle;
    std::optional<double> projectPosition; // the playhead on the song's timeline
    ShellFeatures features;
};

TransportState transportState(const TapegroveModel& model, const ShellFeatures& features);

namespace TransportRules {

// The song-timeline playhead the LCD shows: the mixer's while it has handed
// one over, else the preview's while a preview is loaded and not preparing.
std::optional<double> projectPosition(const PreviewPlayer& player);

// The play button shows pause while the player it drives plays.
bool showsPause(const TransportState& state);
bool playEnabled(const TransportState& state);
bool stopEnabled(const TransportState& state);

QString clock(const TransportState& state);
// "120 BPM", or "--- BPM" without a tempo entry.
QString tempo(const TransportState& state);
// "4/4", or "-/-" without a tempo entry.
QString signature(const TransportState& state);
// What plays or would play, in upper case.
QString title(const TransportState& state);

} // namespace TransportRules

} // namespace tapegrove

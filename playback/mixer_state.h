#pragma once

#include "archive/mix_scene.h"
#include "archive/song_model.h"

#include <QJsonObject>

#include <optional>
#include <set>
#include <vector>

namespace tapegrove {

// One console channel. `decibels` absent means the fader is fully down.
struct MixerChannel {
    int vtrack = 1; // 1-16
    std::optional<float> decibels = 0.0f;
    float pan = 0.0f; // -1 to 1
    bool mute = false;
    bool solo = false;

    // The fader's linear gain in single precision: 0 when fully down; levels
    // below -96 dB (or NaN) pass the -96 dB trace, levels above +6 dB are
    // capped at +6 dB.
    float gain() const;

    friend bool operator==(const MixerChannel&, const MixerChannel&) = default;
};

// The mixer settings of one song, kept per song and in sessions.
struct MixerState {
    static constexpr int kChannels = 16;
    static constexpr float kMinDecibels = -96.0f;
    static constexpr float kMaxDecibels = 6.0f;

    std::vector<MixerChannel> channels = std::vector<MixerChannel>(kChannels);
    std::optional<float> masterDB = 0.0f; // absent: master fully down
    std::optional<int> scene;             // the recorder scene that produced the mix

    // Exactly 16 channels with V-Tracks 1-16, finite pans within [-1, 1], and
    // levels absent or finite within [-96, +6] dB.
    bool valid() const;

    // The default state with each channel on the scene's V-Track, or else on
    // the song's first V-Track of that track; linked pairs (odd channel c, c+1)
    // are panned hard left and right.
    static MixerState initial(const MusicProject& project, const std::optional<MixScene>& scene,
                              const std::set<int>& linked);

    friend bool operator==(const MixerState&, const MixerState&) = default;
};

QJsonObject toJson(const MixerChannel& channel);
QJsonObject toJson(const MixerState& state);
// Strict readers: missing keys or wrong types throw ArchiveError. Values are
// not range-checked here; `valid` says whether a state may be used.
MixerChannel mixerChannelFromJson(const QJsonObject& object);
MixerState mixerStateFromJson(const QJsonObject& object);

} // namespace tapegrove

#pragma once

#include "archive/song_model.h"
#include "model/track_group.h"
#include "playback/mixer_state.h"

#include <QString>

#include <cstdint>
#include <functional>
#include <optional>
#include <vector>

namespace tapegrove {

// What one channel strip of the console shows, as a pure function of the
// channel's stored settings, the song and its groups.
namespace ChannelStripRules {

// The first group holding a V-Track id, as the model answers it.
using GroupLookup = std::function<std::optional<TrackGroup>(const QString& trackID)>;

// One entry of the V-Track menu.
struct VTrackItem {
    int vtrack = 0;
    QString text; // "V2 · Voz", "V3 · "
    bool checked = false;

    friend bool operator==(const VTrackItem&, const VTrackItem&) = default;
};

struct StripView {
    QString meterNumber;  // "07"
    QString plateNumber;  // "7"
    QString panCaption;   // "PAN" on channel 1 only
    QString trackCaption; // "TRACK" on channel 1 only
    QString vtrackID;     // "7-3", also for a V-Track that holds nothing
    QString selectorLabel;
    QString title;
    // The group's palette index; absent when the V-Track is in no group.
    std::optional<std::int64_t> colorIndex;
    std::vector<VTrackItem> items;
    // Off without tracks on the channel or while the model is busy.
    bool enabled = false;
    bool selectorEnabled = false;
    double panPosition = 0.5;
    std::optional<float> decibels;
    bool mute = false;
    bool solo = false;

    friend bool operator==(const StripView&, const StripView&) = default;
};

// `index` 0-15; `project` absent when no song is selected.
StripView strip(const MixerChannel& channel, int index, const MusicProject* project, const GroupLookup& groupOf,
                bool busy);

// The V-Tracks of recorder track `track` that hold events, in song order.
std::vector<AudioTrack> channelTracks(const MusicProject& project, int track);

// The knob's position for a pan and back: -1 (full left) is 0, +1 is 1.
double panPosition(float pan);
float pan(double position);

// Accessibility of the strip (n = index + 1).
QString channelLabel(int n);
QString channelIdentifier(int n);
QString panTitle(int n);
QString faderTitle(int n);
QString selectorLabel(int n);
QString muteLabel(int n);
QString soloLabel(int n);
QString keyValue(bool active);

// The MUTE and SOLO keys side by side under the V-Track selector, the row
// inset kKeyRowInset points either side and the keys kKeySpacing apart.
inline constexpr int kKeyRowInset = 5;
inline constexpr int kKeySpacing = 4;
// A key's plate is as wide as the key; its border is half a point thick.
inline constexpr double kKeyBorder = 0.5;
// A point clear between the border and the legend.
inline constexpr double kKeyLegendMargin = 1;
// The legend is never drawn narrower than this, in percent of its font's width.
inline constexpr int kNarrowestLegend = 50;

// The narrower of the two keys on a strip `stripWidth` points wide (the
// layout gives an odd point to one of them).
int keyWidth(int stripWidth);
// The width a key `keyWidth` points wide leaves its legend.
double legendRoom(double keyWidth);
// The legend's stretch, in percent of its font's width: the widest, from 100
// down to kNarrowestLegend, at which `width(stretch)` (the legend's width at
// that stretch, growing with it) fits in `room`.
int legendStretch(double room, const std::function<double(int stretch)>& width);

} // namespace ChannelStripRules
} // namespace tapegrove

#pragma once

#include "archive/archive_image.h"
#include "archive/damage_ranges.h"
#include "model/model_types.h"
#include "model/track_group.h"

#include <QString>

#include <cstdint>
#include <optional>
#include <set>
#include <utility>
#include <vector>

namespace tapegrove {

// The inspector column's choices, rows and enable rules, as pure functions.
namespace InspectorRules {

enum class Page { NoSong, Song, Track, Group };

// What the inspected item resolves to in the current song: a stale track or
// group falls back to the song.
Page page(bool hasSong, const std::optional<InspectedItem>& inspected, bool groupFound, bool trackAndGroupFound);

// One label and value row of an inspector's table.
struct InfoRow {
    QString label;
    QString value;

    friend bool operator==(const InfoRow&, const InfoRow&) = default;
};
using InfoRows = std::vector<InfoRow>;

InfoRows songRows(const MusicProject& project, int groups, int scenes, int marked, const QString& folderLabel);
// "No VS: <recorder's name>" once the user renamed the song, else empty.
QString songRecorderLine(const MusicProject& project);

// "Pista 03 · V-Track 07".
QString trackPlaceholder(const AudioTrack& track);
QString trackTitle(const AudioTrack& track); // its name, else the placeholder
bool hasUserName(const AudioTrack& track);
double audioSeconds(const AudioTrack& track, int rate);
// A pair is linked by its odd track number.
bool stereoLinked(const AudioTrack& track, const std::set<int>& linkedPairs);
InfoRows trackRows(const AudioTrack& track, int rate, const std::set<int>& linkedPairs,
                   const std::vector<DamageRange>* damage);
// The strip's window in samples: at least one sample long.
std::pair<std::int64_t, std::int64_t> waveWindow(const AudioTrack& track);

InfoRows groupRows(const TrackGroup& group, int members);

bool canPreview(bool busy, bool supported);
bool canSplit(const TrackGroup& group);

// The group picker's entry that makes a new group of the track alone.
inline constexpr const char* kNewGroupTag = "__novo";

} // namespace InspectorRules

} // namespace tapegrove

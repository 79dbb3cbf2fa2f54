#pragma once

#include "archive/song_model.h"
#include "model/track_group.h"

#include <QString>
#include <QStringList>

#include <cstdint>
#include <set>
#include <vector>

namespace tapegrove {

// The takes recorded together in one pass.
struct RecordingPass {
    QStringList takes;          // in the order they joined
    std::set<QString> trackIDs; // every V-Track playing one of the takes
    std::set<int> trackNumbers;
    std::int64_t origin = 0; // timeline sample where the takes begin
    std::int64_t pages = 0;  // length of the first take in 32768-byte pages
    std::int64_t lastID = 0; // take number of the last take to join
    std::int64_t lastPages = 0;

    friend bool operator==(const RecordingPass&, const RecordingPass&) = default;
};

// Recording passes and the automatic grouping built on them; pure functions.
namespace Grouping {
inline constexpr int palette = 10;

// The song's passes in the order they were opened.
std::vector<RecordingPass> passes(const MusicProject& project);
// Every V-Track in exactly one group: those of one multi-track pass or
// sharing a take end up together. Groups ordered by their first member.
std::vector<TrackGroup> automatic(const MusicProject& project);
// "Pistas 1–3 · V-Track 1".
QString describe(const TrackGroup& group, const MusicProject& project);
// The group's name, else its single V-Track's name, else `describe`.
QString displayName(const TrackGroup& group, const MusicProject& project);
// Colour index for a new group: one past the largest in use (0 for none),
// saturating, since stored indices come from a file.
std::int64_t nextColorIndex(const std::vector<TrackGroup>& groups);
// Order key of a V-Track: track × 100 + V-Track.
inline int orderKey(const AudioTrack& track)
{
    return track.track * 100 + track.vtrack;
}

} // namespace Grouping

} // namespace tapegrove

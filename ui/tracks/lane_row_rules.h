#pragma once

#include "archive/damage_ranges.h"
#include "archive/song_model.h"
#include "model/tapegrove_model.h"
#include "model/track_group.h"

#include <QString>

#include <cstdint>
#include <optional>
#include <utility>
#include <vector>

namespace tapegrove {

// The three looks of the export check box of a lane row.
enum class CheckMark { On, Mixed, Off };

// What the group and V-Track rows of the tracks timeline show and allow,
// worked out from the model's state.
namespace LaneRowRules {

inline constexpr double kGroupHeight = 30;
inline constexpr double kTrackHeight = 42;

// All shown V-Tracks marked, some, or none.
CheckMark groupMark(TapegroveModel::SelectionState selection);
// From the earliest start to the latest end of the shown V-Tracks, in
// seconds; 0 to 0 when none is shown.
std::pair<double, double> groupSpan(const std::vector<AudioTrack>& tracks, int rate);
// "3 V-Tracks · 0:12–4:05"; one V-Track has no "s".
QString groupSummary(std::size_t count, std::pair<double, double> span);
bool groupDamaged(const std::vector<AudioTrack>& tracks, const DamageMap& damage);
// Faint while a scene is active and uses none of the shown V-Tracks.
bool groupDimmed(const std::optional<IdSet>& sceneIDs, const std::vector<AudioTrack>& tracks);
// The link icon's help text; empty when the group has no simultaneous passes.
QString passesHelp(std::int64_t passes);
QString expandSymbol(bool expanded);
QString expandHelp(bool expanded);
// The play buttons; the context menus' listen items are never disabled.
bool canPlay(bool busy, bool supported);
// Row backgrounds: the group colour at this opacity (0: none).
double groupBackground(bool inspected);
double trackBackground(bool inspected);

// A group that a V-Track can move to, or a group merge into.
struct GroupChoice {
    QString id;
    QString title;

    friend bool operator==(const GroupChoice&, const GroupChoice&) = default;
};
// Every group of the song, hidden ones included, but the row's own.
std::vector<GroupChoice> otherGroups(const GroupList& groups, const QString& ownID, const MusicProject& project);
// Splitting needs two members, shown or not.
bool canSplit(const TrackGroup& group);

// The user's name, else "Pista 03 · V-Track 12"; bold only for a user name.
QString trackName(const AudioTrack& track);
bool trackNameBold(const AudioTrack& track);
// Seconds of audio across the events, gaps between them not counted.
double audioSeconds(const AudioTrack& track, int rate);
// "P03 · V12 · 95 s".
QString trackDetail(const AudioTrack& track, int rate);

// The stereo-link badge: "L" on the odd track of a linked pair, "R" on the even one.
struct LinkBadge {
    QString text;
    QString help;

    friend bool operator==(const LinkBadge&, const LinkBadge&) = default;
};
std::optional<LinkBadge> linkBadge(const AudioTrack& track, const ChannelSet& linkedPairs);
// "Trechos danificados (saem em silêncio): " and the ranges described.
QString damageHelp(const std::vector<DamageRange>& ranges, int rate);

} // namespace LaneRowRules

} // namespace tapegrove

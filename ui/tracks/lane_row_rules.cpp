/*
 * Pure helpers that turn model data into what lane rows display: check marks, time spans and
 * summaries, damage and scene dimming, help and icon texts, background opacities and names. None
 * of them keeps state. Group rows call them on each refresh and pass the results to LaneRow's
 * setters.
 */
#include "ui/tracks/lane_row_rules.h"

#include "base/number_text.h"
#include "model/clock_text.h"
#include "model/grouping.h"
#include "render/integrity.h"
#include "ui/ui_text.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace tapegrove::LaneRowRules {

CheckMark groupMark(TapegroveModel::SelectionState selection)
{
    switch (selection) {
        case TapegroveModel::SelectionState::All:
            return CheckMark::On;
        case TapegroveModel::SelectionState::Some:
            return CheckMark::Mixed;
        case TapegroveModel::SelectionState::None:
            break;
    }
    // Falling out of the switch maps None, and any unlisted value, to Off.
    return CheckMark::Off;
}

std::pair<double, double> groupSpan(const std::vector<AudioTrack>& tracks, int rate)
{
    // An empty group spans 0 to 0 rather than the sentinel extremes.
    if (tracks.empty())
        return {0, 0};
    std::int64_t first = std::numeric_limits<std::int64_t>::max();
    std::int64_t last = std::numeric_limits<std::int64_t>::min();
    for (const AudioTrack& track : tracks) {
        first = std::min(first, track.start());
        last = std::max(last, track.end());
    }
    const auto perSecond = static_cast<double>(rate);
    // For example, a track from sample 44100 to 132300 at 44100 Hz spans 1 to 3 seconds.
    return {static_cast<double>(first) / perSecond, static_cast<double>(last) / perSecond};
}

QString groupSummary(std::size_t count, std::pair<double, double> span)
{
    // An "s" is appended for any count other than one, zero included. For example, 3 tracks over 1
    // to 3 s give the count, the plural label, a middle dot and the two clock texts joined by a
    // dash.
    return QString::number(count) + uiText(" V-Track") + (count == 1 ? QString() : QStringLiteral("s"))
           + QStringLiteral(" · ") + clock(span.first) + QStringLiteral("–") + clock(span.second);
}

bool groupDamaged(const std::vector<AudioTrack>& tracks, const DamageMap& damage)
{
    return std::any_of(tracks.begin(), tracks.end(),
                       [&](const AudioTrack& track) { return damage.count(track.id()) > 0; });
}

bool groupDimmed(const std::optional<IdSet>& sceneIDs, const std::vector<AudioTrack>& tracks)
{
    // The group is dimmed only while a scene is active and none of its tracks are in it. An empty
    // group is dimmed under any active scene, since none_of holds over no tracks.
    return sceneIDs && std::none_of(tracks.begin(), tracks.end(), [&](const AudioTrack& track) {
               return sceneIDs->count(track.id()) > 0;
           });
}

QString passesHelp(std::int64_t passes)
{
    // Zero or negative pass counts give an empty text, which makes showIcon hide the link icon.
    if (passes < 1)
        return {};
    return QString::number(passes) + uiText(" passada(s) gravada(s) ao mesmo tempo em várias pistas");
}

QString expandSymbol(bool expanded)
{
    return expanded ? QStringLiteral("chevron.down") : QStringLiteral("chevron.right");
}

QString expandHelp(bool expanded)
{
    return expanded ? uiText("Fechar o grupo") : uiText("Mostrar as pistas do grupo");
}

bool canPlay(bool busy, bool supported)
{
    return !busy && supported;
}

double groupBackground(bool inspected)
{
    return inspected ? 0.22 : 0.07;
}

double trackBackground(bool inspected)
{
    return inspected ? 0.16 : 0;
}

std::vector<GroupChoice> otherGroups(const GroupList& groups, const QString& ownID, const MusicProject& project)
{
    std::vector<GroupChoice> choices;
    for (const TrackGroup& group : groups) {
        if (group.id != ownID)
            choices.push_back({group.id, Grouping::displayName(group, project)});
    }
    return choices;
}

bool canSplit(const TrackGroup& group)
{
    // Counts all of the group's track ids, not only the visible ones.
    return group.trackIDs.size() >= 2;
}

QString trackName(const AudioTrack& track)
{
    if (track.name)
        return *track.name;
    return uiFormat("Pista %02d · V-Track %02d", track.track, track.vtrack);
}

bool trackNameBold(const AudioTrack& track)
{
    return track.name.has_value();
}

double audioSeconds(const AudioTrack& track, int rate)
{
    std::int64_t samples = 0;
    for (const AudioEvent& event : track.events)
        samples += event.end - event.start;
    return static_cast<double>(samples) / static_cast<double>(rate);
}

QString trackDetail(const AudioTrack& track, int rate)
{
    return uiFormat("P%02d · V%02d · ", track.track, track.vtrack)
           + uiText("%.0f s").replace(QStringLiteral("%.0f"), fixedText(audioSeconds(track, rate), 0));
}

std::optional<LinkBadge> linkBadge(const AudioTrack& track, const ChannelSet& linkedPairs)
{
    // Pairs are keyed by their odd channel. Track 4 maps to 3, so it shows "R" of pair 3/4.
    const int odd = track.track % 2 == 1 ? track.track : track.track - 1;
    if (linkedPairs.count(odd) == 0)
        return std::nullopt;
    return LinkBadge{
        track.track % 2 == 1 ? QStringLiteral("L") : QStringLiteral("R"),
        uiText("Stereo Link no VS: par ") + QString::number(odd) + QStringLiteral("/") + QString::number(odd + 1)};
}

QString damageHelp(const std::vector<DamageRange>& ranges, int rate)
{
    return uiText("Trechos danificados (saem em silêncio): ") + Integrity::describe(ranges, rate);
}

} // namespace tapegrove::LaneRowRules

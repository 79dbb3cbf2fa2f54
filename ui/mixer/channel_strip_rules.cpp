#include "ui/mixer/channel_strip_rules.h"

#include "base/number_text.h"
#include "model/grouping.h"
#include "ui/ui_text.h"

#include <algorithm>
#include <cmath>

namespace tapegrove {

std::vector<AudioTrack> ChannelStripRules::channelTracks(const MusicProject& project, int track)
{
    std::vector<AudioTrack> found;
    for (const AudioTrack& candidate : project.tracks) {
        if (candidate.track == track && !candidate.events.empty())
            found.push_back(candidate);
    }
    return found;
}

ChannelStripRules::StripView ChannelStripRules::strip(const MixerChannel& channel, int index,
                                                      const MusicProject* project, const GroupLookup& groupOf,
                                                      bool busy)
{
    const int n = index + 1;
    StripView view;
    view.meterNumber = QString::asprintf("%02d", n);
    view.plateNumber = integerText(n);
    view.panCaption = n == 1 ? QStringLiteral("PAN") : QString();
    view.trackCaption = n == 1 ? QStringLiteral("TRACK") : QString();
    view.vtrackID = integerText(n) + QLatin1Char('-') + integerText(channel.vtrack);
    view.panPosition = panPosition(channel.pan);
    view.decibels = channel.decibels;
    view.mute = channel.mute;
    view.solo = channel.solo;

    const std::vector<AudioTrack> tracks = project ? channelTracks(*project, n) : std::vector<AudioTrack>();
    const AudioTrack* current = nullptr;
    for (const AudioTrack& track : tracks) {
        if (!current && track.vtrack == channel.vtrack)
            current = &track;
        // An unnamed V-Track is its number alone: no separator left hanging.
        QString text = QLatin1Char('V') + integerText(track.vtrack);
        if (track.name && !track.name->isEmpty())
            text += QStringLiteral(" · ") + *track.name;
        view.items.push_back({track.vtrack, text, track.vtrack == channel.vtrack});
    }
    const std::optional<TrackGroup> group = groupOf ? groupOf(view.vtrackID) : std::nullopt;
    if (group)
        view.colorIndex = group->colorIndex;

    if (tracks.empty())
        view.selectorLabel = QString::fromUtf8("\u2014");
    else
        view.selectorLabel =
            QString::asprintf("V%02d", channel.vtrack) + (current ? QString() : QString::fromUtf8(" \u2205"));

    if (current && current->name)
        view.title = *current->name;
    else if (group && project)
        view.title = Grouping::displayName(*group, *project);
    else
        view.title = uiFormat("Pista %lld", static_cast<long long>(n));

    view.enabled = !tracks.empty() && !busy;
    view.selectorEnabled = !tracks.empty();
    return view;
}

double ChannelStripRules::panPosition(float pan)
{
    return (static_cast<double>(pan) + 1.0) / 2.0;
}

float ChannelStripRules::pan(double position)
{
    return static_cast<float>(position * 2.0 - 1.0);
}

QString ChannelStripRules::channelLabel(int n)
{
    return uiFormat("Canal %lld", static_cast<long long>(n));
}

QString ChannelStripRules::channelIdentifier(int n)
{
    return QStringLiteral("mixer-channel-") + integerText(n);
}

QString ChannelStripRules::panTitle(int n)
{
    return uiFormat("Pan do canal %lld", static_cast<long long>(n));
}

QString ChannelStripRules::faderTitle(int n)
{
    return uiFormat("Fader do canal %lld", static_cast<long long>(n));
}

QString ChannelStripRules::selectorLabel(int n)
{
    return uiFormat("V-Track do canal %lld", static_cast<long long>(n));
}

QString ChannelStripRules::muteLabel(int n)
{
    return uiFormat("Mute, canal %lld", static_cast<long long>(n));
}

QString ChannelStripRules::soloLabel(int n)
{
    return uiFormat("Solo, canal %lld", static_cast<long long>(n));
}

QString ChannelStripRules::keyValue(bool active)
{
    return active ? uiText("Ativo") : uiText("Inativo");
}

int ChannelStripRules::keyWidth(int stripWidth)
{
    return std::max(0, (stripWidth - 2 * kKeyRowInset - kKeySpacing) / 2);
}

double ChannelStripRules::legendRoom(double keyWidth)
{
    return std::max(0.0, keyWidth - 2 * (kKeyBorder + kKeyLegendMargin));
}

int ChannelStripRules::legendStretch(double room, const std::function<double(int stretch)>& width)
{
    const double natural = width(100);
    if (natural <= room)
        return 100;
    // Start where a width in proportion to the stretch would fit; a font's own
    // condensed face may be narrower or wider than that, so look both ways.
    int stretch = std::clamp(static_cast<int>(std::floor(100 * room / natural)), kNarrowestLegend, 99);
    while (stretch > kNarrowestLegend && width(stretch) > room)
        --stretch;
    while (stretch < 99 && width(stretch + 1) <= room)
        ++stretch;
    return stretch;
}

} // namespace tapegrove

#include "ui/inspector_rules.h"

#include "model/clock_text.h"
#include "render/integrity.h"
#include "ui/song_rules.h"
#include "ui/ui_text.h"

#include <algorithm>

namespace tapegrove::InspectorRules {

Page page(bool hasSong, const std::optional<InspectedItem>& inspected, bool groupFound, bool trackAndGroupFound)
{
    if (!hasSong)
        return Page::NoSong;
    if (!inspected)
        return Page::Song;
    if (inspected->kind == InspectedItem::Kind::Group)
        return groupFound ? Page::Group : Page::Song;
    return trackAndGroupFound ? Page::Track : Page::Song;
}

InfoRows songRows(const MusicProject& project, int groups, int scenes, int marked, const QString& folderLabel)
{
    InfoRows rows{{uiText("Modo"), project.modeName()},
                  {uiText("Taxa"), QString::number(project.sampleRate) + uiText(" Hz")}};
    if (!project.metadata.tempoCandidates.empty()) {
        const TempoCandidate& tempo = project.metadata.tempoCandidates.front();
        rows.push_back({uiText("Andamento"), QString::asprintf("%.0f BPM", tempo.bpm())});
        rows.push_back({uiText("Compasso"), QString::number(tempo.numerator()) + QStringLiteral("/")
                                                + QString::number(tempo.denominator())});
    }
    rows.push_back({uiText("V-Tracks"), QString::number(project.tracks.size())});
    rows.push_back({uiText("Grupos"), QString::number(groups)});
    rows.push_back({uiText("Cenas"), QString::number(SongRules::sceneCount(scenes))});
    rows.push_back({uiText("Marcadas"), QString::number(marked)});
    rows.push_back({uiText("CD"), folderLabel});
    return rows;
}

QString songRecorderLine(const MusicProject& project)
{
    return project.name == project.vsName ? QString() : uiText("No VS: ") + project.vsName;
}

QString trackPlaceholder(const AudioTrack& track)
{
    return QString::asprintf(uiText("Pista %02d · V-Track %02d").toUtf8().constData(), track.track, track.vtrack);
}

bool hasUserName(const AudioTrack& track)
{
    return track.name && !track.name->isEmpty();
}

QString trackTitle(const AudioTrack& track)
{
    return hasUserName(track) ? *track.name : trackPlaceholder(track);
}

double audioSeconds(const AudioTrack& track, int rate)
{
    double samples = 0;
    for (const AudioEvent& event : track.events)
        samples += static_cast<double>(event.end - event.start);
    return rate > 0 ? samples / rate : 0;
}

bool stereoLinked(const AudioTrack& track, const std::set<int>& linkedPairs)
{
    const int odd = track.track % 2 == 0 ? track.track - 1 : track.track;
    return linkedPairs.count(odd) > 0;
}

InfoRows trackRows(const AudioTrack& track, int rate, const std::set<int>& linkedPairs,
                   const std::vector<DamageRange>* damage)
{
    const double seconds = rate > 0 ? 1.0 / rate : 0;
    InfoRows rows{
        {uiText("Pista"), QString::number(track.track)},
        {uiText("V-Track"), QString::number(track.vtrack)},
        {uiText("Áudio"), QString::asprintf("%.1f s · ", audioSeconds(track, rate))
                              + QString::number(track.events.size()) + uiText(" trecho(s)")},
        {uiText("Posição"), clock(static_cast<double>(track.start()) * seconds) + QStringLiteral("–")
                                + clock(static_cast<double>(track.end()) * seconds)},
    };
    if (stereoLinked(track, linkedPairs))
        rows.push_back({uiText("Estéreo"),
                        track.track % 2 == 1 ? uiText("Esquerda (Stereo Link)") : uiText("Direita (Stereo Link)")});
    if (damage)
        rows.push_back({uiText("Danos"), Integrity::describe(*damage, rate)});
    return rows;
}

std::pair<std::int64_t, std::int64_t> waveWindow(const AudioTrack& track)
{
    const std::int64_t start = track.start();
    return {start, std::max(track.end(), start + 1)};
}

InfoRows groupRows(const TrackGroup& group, int members)
{
    InfoRows rows{{uiText("V-Tracks"), QString::number(members)}};
    if (group.simultaneousPasses > 0)
        rows.push_back({uiText("Gravadas juntas"), QString::number(group.simultaneousPasses) + uiText(" passada(s)")});
    if (!group.copiedTrackIDs.isEmpty())
        rows.push_back(
            {uiText("Cópias"), QString::number(group.copiedTrackIDs.size()) + uiText(" pista(s) com os mesmos takes")});
    return rows;
}

bool canPreview(bool busy, bool supported)
{
    return !busy && supported;
}

bool canSplit(const TrackGroup& group)
{
    return group.trackIDs.size() >= 2;
}

} // namespace tapegrove::InspectorRules

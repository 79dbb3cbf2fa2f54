#include "ui/song_rules.h"

#include "ui/ui_text.h"

namespace tapegrove::SongRules {

namespace {

QString kiloHertz(int rate)
{
    return QString::number(rate / 1000) + uiText(" kHz");
}

QString vtrackCount(const MusicProject& project)
{
    return QString::number(project.tracks.size()) + uiText(" V-Tracks");
}

} // namespace

QString listDetail(const MusicProject& project)
{
    return project.modeName() + QStringLiteral(" · ") + QString::number(project.sampleRate / 1000) + uiText(" kHz · ")
           + vtrackCount(project);
}

QString listOrigin(const MusicProject& project, const QString& folderLabel)
{
    if (project.name == project.vsName)
        return folderLabel;
    return uiText("VS: ") + project.vsName + QStringLiteral(" · ") + folderLabel;
}

bool damaged(const ArchiveImage& image, const MusicProject& project)
{
    if (!project.issues.isEmpty())
        return true;
    if (image.badSectors().empty())
        return false;
    for (const AudioTrack& track : project.tracks) {
        if (!image.damage(project, track).empty())
            return true;
    }
    return false;
}

BarState bar(bool busy, bool hasSelection, int songs)
{
    BarState state;
    state.enabled = !busy;
    state.remove = !busy && hasSelection;
    state.duplicates = !busy && songs > 0;
    state.clear = !busy && songs > 0;
    return state;
}

QStringList pills(const MusicProject& project)
{
    QStringList texts{project.modeName(), kiloHertz(project.sampleRate)};
    if (!project.metadata.tempoCandidates.empty()) {
        const TempoCandidate& tempo = project.metadata.tempoCandidates.front();
        texts.append(QString::asprintf("%.0f BPM · %d/%lld", tempo.bpm(), tempo.numerator(),
                                       static_cast<long long>(tempo.denominator())));
    }
    texts.append(vtrackCount(project));
    return texts;
}

QString recorderName(const MusicProject& project)
{
    return project.name == project.vsName ? QString() : uiText("VS: ") + project.vsName;
}

IntegrityBadge integrity(int damagedTracks, int issues)
{
    const int count = damagedTracks + issues;
    if (count > 0)
        return {QString::number(count) + uiText(" aviso(s)"), QStringLiteral("exclamationmark.triangle.fill"), true};
    return {uiText("Backup íntegro"), QStringLiteral("checkmark.seal.fill"), false};
}

int sceneCount(int scenes)
{
    return scenes > 0 ? scenes - 1 : 0;
}

QStringList tabTitles(int scenes)
{
    return {uiText("Pistas"), uiText("Cenas (") + QString::number(sceneCount(scenes)) + QStringLiteral(")"),
            uiText("Relatório"), uiText("Mixer")};
}

RenameTexts renameTexts(const MusicProject& project)
{
    return {uiText("Nome da música"), uiText("No VS: ") + project.vsName, project.vsName, editableName(project)};
}

QString editableName(const MusicProject& project)
{
    return project.name == project.vsName ? QString() : project.name;
}

} // namespace tapegrove::SongRules

// Editing the song list: removing, clearing, de-duplicating and renaming.
#include "model/tapegrove_model.h"

#include "model/model_text.h"
#include "model/name_store.h"
#include "playback/preview_player.h"

namespace tapegrove {

void TapegroveModel::removeProject(const QString& id)
{
    if (m_busy)
        return;
    const bool selected = m_selectedProject == id;
    if (selected)
        m_previewPlayer->stop();
    ChoiceList choices = m_choices;
    std::erase_if(choices, [&](const ProjectChoice& entry) { return entry.id() == id; });
    setChoices(std::move(choices));
    if (selected)
        selectFirst();
    setStatus(ModelText::withCount("%lld projeto(s) na lista.", static_cast<std::int64_t>(m_choices.size())));
}

void TapegroveModel::clearAll()
{
    if (m_busy)
        return;
    m_previewPlayer->stop();
    unloadMixer();
    setMixerStates({});
    setMixerCue(0);
    setChoices({});
    setSelectedProject(std::nullopt);
    setGroups({});
    setScenes({});
    setSelectedTracks({});
    setDamage({});
    m_wavesFlag->cancel();
    setWaves({});
    setWavesProgress(1.0);
    setInspected(std::nullopt);
    m_pendingVolumes.clear();
    setSessionURL(std::nullopt);
    setSessionDirty(false);
    setLastExport(std::nullopt);
    setLog(QString());
    setProgress(0);
    setStatus(ModelText::text("Lista limpa. Arraste os CD.ibq ou use “Reabrir últimos”."));
}

void TapegroveModel::removeDuplicates()
{
    if (m_busy)
        return;
    std::set<QString> seen;
    ChoiceList kept;
    std::int64_t removed = 0;
    for (const ProjectChoice& entry : m_choices) {
        if (seen.insert(fingerprint(entry.project)).second)
            kept.push_back(entry);
        else
            ++removed;
    }
    setChoices(std::move(kept));
    if (m_selectedProject && !indexOf(*m_selectedProject))
        selectFirst();
    setStatus(removed > 0 ? ModelText::withCount("%lld música(s) repetida(s) removida(s).", removed)
                          : ModelText::text("Nenhuma música repetida."));
}

void TapegroveModel::renameSong(const QString& id, const QString& name)
{
    const std::optional<std::size_t> index = indexOf(id);
    if (!index)
        return;
    SavedNames names = NameStore::load(id);
    const QString trimmed = name.trimmed();
    const bool recorderName = trimmed == m_choices[*index].project.vsName;
    names.song = trimmed.isEmpty() || recorderName ? std::nullopt : std::optional<QString>(trimmed);
    NameStore::save(names, id);
    reapplyNames(*index);
}

void TapegroveModel::renameTrack(const QString& trackID, const QString& name)
{
    if (!m_selectedProject)
        return;
    const QString id = *m_selectedProject;
    const std::optional<std::size_t> index = indexOf(id);
    if (!index)
        return;
    SavedNames names = NameStore::load(id);
    const QString trimmed = name.trimmed();
    if (trimmed.isEmpty())
        names.tracks.erase(trackID);
    else
        names.tracks[trackID] = trimmed;
    NameStore::save(names, id);
    reapplyNames(*index);
}

void TapegroveModel::reapplyNames(std::size_t index)
{
    // Rebuilt from the store, the entry shows what will come back on the next
    // load; a write that failed leaves the names as they were.
    ChoiceList choices = m_choices;
    choices[index].project = NameStore::apply(choices[index].project);
    setChoices(std::move(choices));
    setSessionDirty(true);
}

} // namespace tapegrove

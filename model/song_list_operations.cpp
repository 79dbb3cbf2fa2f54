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
        setSelectedProject(m_choices.empty() ? OptionalText() : OptionalText(m_choices.front().id()));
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
    if (m_selectedProject) {
        const bool listed = std::any_of(m_choices.begin(), m_choices.end(),
                                        [&](const ProjectChoice& entry) { return entry.id() == *m_selectedProject; });
        if (!listed)
            setSelectedProject(m_choices.empty() ? OptionalText() : OptionalText(m_choices.front().id()));
    }
    setStatus(removed > 0 ? ModelText::withCount("%lld música(s) repetida(s) removida(s).", removed)
                          : ModelText::text("Nenhuma música repetida."));
}

void TapegroveModel::renameSong(const QString& id, const QString& name)
{
    const auto entry = std::find_if(m_choices.begin(), m_choices.end(),
                                    [&](const ProjectChoice& choice) { return choice.id() == id; });
    if (entry == m_choices.end())
        return;
    SavedNames names = NameStore::load(id);
    const QString trimmed = name.trimmed();
    names.song = trimmed.isEmpty() || trimmed == entry->project.vsName ? std::nullopt : std::optional<QString>(trimmed);
    NameStore::save(names, id);

    // The entry is rebuilt from the store, so it shows what will come back on
    // the next load.
    ChoiceList choices = m_choices;
    ProjectChoice& renamed = choices[static_cast<std::size_t>(entry - m_choices.begin())];
    renamed.project = NameStore::apply(renamed.project);
    setChoices(std::move(choices));
    setSessionDirty(true);
}

void TapegroveModel::renameTrack(const QString& trackID, const QString& name)
{
    if (!m_selectedProject)
        return;
    const QString id = *m_selectedProject;
    const auto entry = std::find_if(m_choices.begin(), m_choices.end(),
                                    [&](const ProjectChoice& choice) { return choice.id() == id; });
    if (entry == m_choices.end())
        return;
    SavedNames names = NameStore::load(id);
    const QString trimmed = name.trimmed();
    if (trimmed.isEmpty())
        names.tracks.erase(trackID);
    else
        names.tracks[trackID] = trimmed;
    NameStore::save(names, id);

    ChoiceList choices = m_choices;
    ProjectChoice& renamed = choices[static_cast<std::size_t>(entry - m_choices.begin())];
    renamed.project = NameStore::apply(renamed.project);
    setChoices(std::move(choices));
    setSessionDirty(true);
}

} // namespace tapegrove

// The model's side of the shared transport: which player it drives, where the
// mixer's playhead goes, and the mixer settings in force for each song.
#include "model/tapegrove_model.h"

#include "model/model_text.h"
#include "playback/mixer_engine.h"
#include "playback/preview_player.h"

#include <QPointer>

#include <algorithm>
#include <cmath>

namespace tapegrove {

std::optional<MixScene> TapegroveModel::activeSceneValue() const
{
    if (!m_activeScene)
        return std::nullopt;
    for (const MixScene& scene : m_scenes) {
        if (scene.index == *m_activeScene)
            return scene;
    }
    return std::nullopt;
}

MixerState TapegroveModel::currentMixerState() const
{
    const std::optional<ProjectChoice> selected = choice();
    if (!selected)
        return MixerState();
    const MusicProject& project = selected->project;
    if (m_mixer->projectID() == project.id && (m_mixer->ready() || m_mixer->preparing()))
        return m_mixer->state();
    if (const auto stored = m_mixerStates.find(project.id); stored != m_mixerStates.end())
        return stored->second;
    std::optional<MixScene> scene = activeSceneValue();
    if (!scene && !m_scenes.empty())
        scene = m_scenes.front();
    return MixerState::initial(project, scene, m_linkedPairs);
}

void TapegroveModel::editMixer(const std::function<void(MixerState&)>& change)
{
    const std::optional<ProjectChoice> selected = choice();
    if (!selected || m_mixer->preparing())
        return;
    MixerState edited = currentMixerState();
    change(edited);
    if (!edited.valid())
        return;
    MixerStateMap states = m_mixerStates;
    states[selected->id()] = edited;
    setMixerStates(std::move(states));
    setSessionDirty(true);
    setActiveScene(edited.scene);
    if (m_mixer->projectID() == selected->id() && m_mixer->ready())
        m_mixer->setState(edited);
}

void TapegroveModel::editMixerChannel(int index, const std::function<void(MixerChannel&)>& change)
{
    if (index < 0 || index >= MixerState::kChannels)
        return;
    editMixer([&](MixerState& state) {
        change(state.channels[static_cast<std::size_t>(index)]);
        state.scene.reset();
    });
}

void TapegroveModel::mixerScene(const MixScene& scene)
{
    editMixer([&](MixerState& state) {
        const std::size_t count = std::min(state.channels.size(), scene.vtracks.size());
        for (std::size_t i = 0; i < count; ++i)
            state.channels[i].vtrack = scene.vtracks[i];
        state.scene = scene.index;
    });
}

void TapegroveModel::prepareMixer(bool play)
{
    const std::optional<ProjectChoice> selected = choice();
    if (!selected || m_busy)
        return;
    if (m_mixer->projectID() == selected->id() && m_mixer->ready()) {
        if (play) {
            setMixerTransport(true);
            m_previewPlayer->setMixerPosition(m_mixer->position());
            m_mixer->play();
        }
        return;
    }
    m_previewPlayer->stop();
    setMixerTransport(false);
    m_previewPlayer->setMixerPosition(std::nullopt);
    setBusy(true);
    m_mixerPreparationOwnsBusy = true;
    setProgress(0);
    setStatus(ModelText::text("Preparando cache do mixer…"));
    const QPointer<TapegroveModel> self(this);
    m_mixer->prepare(selected->image, selected->project, currentMixerState(), [self, play] {
        if (!self)
            return;
        self->setMixerTransport(true);
        self->m_previewPlayer->setMixerPosition(self->m_mixerCue);
        if (self->m_mixerCue > 0)
            self->m_mixer->seek(self->m_mixerCue);
        if (play)
            self->m_mixer->play();
    });
}

void TapegroveModel::activateMixerTransport()
{
    m_previewPlayer->stop();
    setMixerTransport(true);
    m_previewPlayer->setMixerPosition(m_mixer->ready() ? m_mixer->position() : m_mixerCue);
}

void TapegroveModel::mixerSeek(double seconds)
{
    const std::optional<ProjectChoice> selected = choice();
    if (!selected)
        return;
    const MusicProject& project = selected->project;
    std::int64_t end = 0;
    for (const AudioTrack& track : project.tracks)
        end = std::max(end, track.end());
    const double length = project.sampleRate > 0 ? static_cast<double>(end) / project.sampleRate : 0.0;
    double t = seconds >= 0 ? seconds : 0.0; // NaN gives 0 too
    t = std::min(t, length);
    setMixerCue(t);
    if (m_mixer->ready())
        m_mixer->seek(t);
    else
        m_previewPlayer->setMixerPosition(t);
}

void TapegroveModel::stopTransport()
{
    if (!m_mixerTransport) {
        m_previewPlayer->stop();
        return;
    }
    setMixerCue(0);
    m_mixer->stop();
    m_previewPlayer->setMixerPosition(0.0);
}

void TapegroveModel::rememberMixerState()
{
    const std::optional<QString>& held = m_mixer->projectID();
    if (held && (m_mixer->ready() || m_mixer->preparing())) {
        MixerStateMap states = m_mixerStates;
        states[*held] = m_mixer->state();
        setMixerStates(std::move(states));
    }
}

void TapegroveModel::unloadMixer()
{
    rememberMixerState();
    m_mixer->unload();
    setMixerTransport(false);
    m_previewPlayer->setMixerPosition(std::nullopt);
    // A preparation stopped by the unload reports nothing more, so the busy
    // state it took would otherwise stay for good.
    if (m_mixerPreparationOwnsBusy && !m_mixer->preparing()) {
        m_mixerPreparationOwnsBusy = false;
        setBusy(false);
    }
}

void TapegroveModel::clearMixerCache()
{
    const std::optional<ProjectChoice> selected = choice();
    if (!selected || m_busy)
        return;
    unloadMixer();
    m_mixer->clearCache(selected->image, selected->project);
    activateMixerTransport();
}

} // namespace tapegrove

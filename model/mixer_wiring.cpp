#include "model/mixer_wiring.h"

#include "model/job_status.h"
#include "model/model_text.h"
#include "model/selected_song.h"
#include "model/session_file.h"
#include "model/sessions.h"
#include "model/song_library.h"
#include "playback/mixer_engine.h"
#include "playback/preview_player.h"

#include <QPointer>

#include <algorithm>
#include <cmath>

namespace tapegrove {

MixerWiring::~MixerWiring()
{
    engine().onWillPlay = nullptr;
    engine().onProgress = nullptr;
    player().onWillPlay = nullptr;
    player().onProjectSeek = nullptr;
    QObject::disconnect(m_mixerObservation);
}

void MixerWiring::setMixerTransport(bool value)
{
    publish(m_mixerTransport, value, &TapegroveModel::mixerTransportChanged);
}

void MixerWiring::setMixerStates(std::map<QString, MixerState> value)
{
    publish(m_mixerStates, std::move(value), &TapegroveModel::mixerStatesChanged);
}

void MixerWiring::setMixerCue(double value)
{
    publish(m_mixerCue, value, &TapegroveModel::mixerCueChanged);
}

void MixerWiring::connectServices()
{
    // The callbacks hold the model weakly; this part lives exactly as long.
    const QPointer<TapegroveModel> alive(&model());
    MixerWiring* self = this;
    engine().onWillPlay = [alive, self] {
        if (alive)
            self->player().stop();
    };
    player().onWillPlay = [alive, self] {
        if (!alive)
            return;
        self->engine().suspendForPreview();
        self->setMixerTransport(false);
        self->player().setMixerPosition(std::nullopt);
    };
    player().onProjectSeek = [alive, self](double seconds) {
        if (alive)
            self->mixerSeek(seconds);
    };
    engine().onProgress = [alive, self](double fraction, const QString& message) {
        if (!alive)
            return;
        JobStatus& job = self->jobStatus();
        job.setProgress(fraction);
        job.setStatus(message);
        job.appendLog(message);
        // Only the busy state a mixer preparation took is released here.
        if (!self->engine().preparing() && job.busy() && self->m_mixerPreparationOwnsBusy) {
            job.setBusy(false);
            self->m_mixerPreparationOwnsBusy = false;
        }
    };
    m_mixerObservation = QObject::connect(&engine(), &MixerEngine::positionChanged, &model(), [self] {
        if (self->m_mixerTransport)
            self->player().setMixerPosition(self->engine().position());
    });
}

void MixerWiring::restoreMixerStates(const SessionFile& session)
{
    std::map<QString, MixerState> states;
    if (session.mixers) {
        for (const auto& [id, state] : *session.mixers) {
            if (state.valid())
                states.emplace(id, state);
        }
    }
    setMixerStates(std::move(states));
}

MixerState MixerWiring::currentMixerState() const
{
    const ProjectChoice* selected = library().choice();
    if (!selected)
        return MixerState();
    const MusicProject& project = selected->project;
    if (engine().projectID() == project.id && (engine().ready() || engine().preparing()))
        return engine().state();
    if (const auto stored = m_mixerStates.find(project.id); stored != m_mixerStates.end())
        return stored->second;
    const SelectedSong& song = selectedSong();
    std::optional<MixScene> scene = song.activeSceneValue();
    if (!scene && !song.scenes().empty())
        scene = song.scenes().front();
    return MixerState::initial(project, scene, song.linkedPairs());
}

void MixerWiring::editMixer(const std::function<void(MixerState&)>& change)
{
    const ProjectChoice* selected = library().choice();
    if (!selected || engine().preparing())
        return;
    MixerState edited = currentMixerState();
    change(edited);
    if (!edited.valid())
        return;
    // Only this song's entry changes; the others are neither copied nor compared.
    const QString id = selected->id();
    const auto [entry, added] = m_mixerStates.try_emplace(id, edited);
    if (added || !(entry->second == edited)) {
        entry->second = edited;
        changed(&TapegroveModel::mixerStatesChanged);
    }
    sessions().setSessionDirty(true);
    selectedSong().setActiveScene(edited.scene);
    if (engine().projectID() == id && engine().ready())
        engine().setState(edited);
}

void MixerWiring::editMixerChannel(int index, const std::function<void(MixerChannel&)>& change)
{
    if (index < 0 || index >= MixerState::kChannels)
        return;
    editMixer([&](MixerState& state) {
        // A stored state may be short; it is then refused as invalid anyway.
        if (index >= static_cast<int>(state.channels.size()))
            return;
        change(state.channels[static_cast<std::size_t>(index)]);
        state.scene.reset();
    });
}

void MixerWiring::mixerScene(const MixScene& scene)
{
    editMixer([&](MixerState& state) {
        const std::size_t count = std::min(state.channels.size(), scene.vtracks.size());
        for (std::size_t i = 0; i < count; ++i)
            state.channels[i].vtrack = scene.vtracks[i];
        state.scene = scene.index;
    });
}

void MixerWiring::prepareMixer(bool play)
{
    const ProjectChoice* selected = library().choice();
    if (!selected || jobStatus().busy())
        return;
    if (engine().projectID() == selected->id() && engine().ready()) {
        if (play) {
            setMixerTransport(true);
            player().setMixerPosition(engine().position());
            engine().play();
        }
        return;
    }
    // Copies: the change signals below may reach receivers that change the list.
    const ImageRef image = selected->image;
    const MusicProject project = selected->project;
    player().stop();
    setMixerTransport(false);
    player().setMixerPosition(std::nullopt);
    JobStatus& job = jobStatus();
    job.setBusy(true);
    m_mixerPreparationOwnsBusy = true;
    job.setProgress(0);
    job.setStatus(ModelText::text("Preparando cache do mixer…"));
    const QPointer<TapegroveModel> alive(&model());
    MixerWiring* self = this;
    engine().prepare(image, project, currentMixerState(), [alive, self, play] {
        if (!alive)
            return;
        self->setMixerTransport(true);
        self->player().setMixerPosition(self->m_mixerCue);
        if (self->m_mixerCue > 0)
            self->engine().seek(self->m_mixerCue);
        if (play)
            self->engine().play();
    });
}

void MixerWiring::activateMixerTransport()
{
    player().stop();
    setMixerTransport(true);
    player().setMixerPosition(engine().ready() ? engine().position() : m_mixerCue);
}

void MixerWiring::mixerSeek(double seconds)
{
    const ProjectChoice* selected = library().choice();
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
    if (engine().ready())
        engine().seek(t);
    else
        player().setMixerPosition(t);
}

void MixerWiring::stopTransport()
{
    if (!m_mixerTransport) {
        player().stop();
        return;
    }
    setMixerCue(0);
    engine().stop();
    player().setMixerPosition(0.0);
}

void MixerWiring::rememberMixerState()
{
    const std::optional<QString>& held = engine().projectID();
    if (held && (engine().ready() || engine().preparing())) {
        const MixerState live = engine().state();
        const auto [entry, added] = m_mixerStates.try_emplace(*held, live);
        if (added || !(entry->second == live)) {
            entry->second = live;
            changed(&TapegroveModel::mixerStatesChanged);
        }
    }
}

void MixerWiring::unloadMixer()
{
    rememberMixerState();
    engine().unload();
    setMixerTransport(false);
    player().setMixerPosition(std::nullopt);
    // A preparation stopped by the unload reports nothing more, so the busy
    // state it took would otherwise stay for good.
    if (m_mixerPreparationOwnsBusy && !engine().preparing()) {
        m_mixerPreparationOwnsBusy = false;
        jobStatus().setBusy(false);
    }
}

void MixerWiring::clearMixerCache()
{
    const ProjectChoice* selected = library().choice();
    if (!selected || jobStatus().busy())
        return;
    const ImageRef image = selected->image;
    const MusicProject project = selected->project;
    unloadMixer();
    engine().clearCache(image, project);
    activateMixerTransport();
}

} // namespace tapegrove

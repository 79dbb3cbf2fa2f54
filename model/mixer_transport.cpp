// The model's side of the shared transport: which player it drives and where
// the mixer's playhead goes.
#include "model/tapegrove_model.h"

#include "playback/mixer_engine.h"
#include "playback/preview_player.h"

#include <algorithm>
#include <cmath>

namespace tapegrove {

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

void TapegroveModel::unloadMixer()
{
    const std::optional<QString>& held = m_mixer->projectID();
    if (held && (m_mixer->ready() || m_mixer->preparing())) {
        MixerStateMap states = m_mixerStates;
        states[*held] = m_mixer->state();
        setMixerStates(std::move(states));
    }
    m_mixer->unload();
    setMixerTransport(false);
    m_previewPlayer->setMixerPosition(std::nullopt);
}

} // namespace tapegrove

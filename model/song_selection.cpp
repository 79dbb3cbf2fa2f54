// Rebuilding the selected song's state when the selection changes.
#include "model/tapegrove_model.h"

#include "model/mixer_wiring.h"
#include "model/selected_song.h"
#include "model/song_library.h"
#include "model/waveforms_and_previews.h"

namespace tapegrove {

void TapegroveModel::loadGroups()
{
    m_mixerWiring->unloadMixer();
    m_mixerWiring->setMixerCue(0);
    const ProjectChoice* selected = m_library->choice();
    const OptionalText id = selected ? OptionalText(selected->id()) : std::nullopt;
    m_selectedSong->load(selected);
    if (!id)
        return;
    const auto state = mixerStates().find(*id);
    m_selectedSong->setActiveScene(state == mixerStates().end() ? OptionalIndex() : state->second.scene);
    m_previews->computeWaveforms();
    if (m_mainTab == MainTab::Mixer)
        m_mixerWiring->activateMixerTransport();
}

} // namespace tapegrove

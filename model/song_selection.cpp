// Rebuilding the selected song's state when the selection changes.
#include "model/tapegrove_model.h"

#include "model/group_store.h"
#include "model/grouping.h"

namespace tapegrove {

// Groups, expansion, focus, inspector and the active scene come from the
// selected song. Scenes, stereo links, damage ranges and waveforms join here
// once their readers are in place.
void TapegroveModel::loadGroups()
{
    unloadMixer();
    setMixerCue(0);
    const std::optional<ProjectChoice> selected = choice();
    if (!selected) {
        setGroups({});
        return;
    }
    const MusicProject& project = selected->project;
    std::optional<GroupList> stored = GroupStore::load(project);
    GroupList groups = stored ? std::move(*stored) : Grouping::automatic(project);
    IdSet expanded;
    for (const TrackGroup& group : groups)
        expanded.insert(group.id);
    setGroups(std::move(groups));
    setExpanded(std::move(expanded));
    setFocusedGroup(std::nullopt);
    setInspected(std::nullopt);
    const auto state = m_mixerStates.find(project.id);
    setActiveScene(state == m_mixerStates.end() ? OptionalIndex() : state->second.scene);
    if (m_mainTab == MainTab::Mixer)
        activateMixerTransport();
}

} // namespace tapegrove

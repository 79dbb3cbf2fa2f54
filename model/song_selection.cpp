// Rebuilding the selected song's state when the selection changes.
#include "model/tapegrove_model.h"

#include "archive/scene_reader.h"
#include "model/group_store.h"
#include "model/grouping.h"

namespace tapegrove {

void TapegroveModel::loadGroups()
{
    unloadMixer();
    setMixerCue(0);
    const std::optional<ProjectChoice> selected = choice();
    if (!selected) {
        setGroups({});
        return;
    }
    const ArchiveImage& image = *selected->image;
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
    setScenes(SceneReader::read(image, project));
    setLinkedPairs(SceneReader::linkedPairs(image, project));
    DamageMap damage;
    for (const AudioTrack& track : project.tracks) {
        std::vector<DamageRange> ranges = image.damage(project, track);
        if (!ranges.empty())
            damage.emplace(track.id(), std::move(ranges));
    }
    setDamage(std::move(damage));
    const auto state = m_mixerStates.find(project.id);
    setActiveScene(state == m_mixerStates.end() ? OptionalIndex() : state->second.scene);
    computeWaveforms();
    if (m_mainTab == MainTab::Mixer)
        activateMixerTransport();
}

} // namespace tapegrove

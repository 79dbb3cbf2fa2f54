#pragma once

#include "archive/damage_ranges.h"
#include "archive/mix_scene.h"
#include "model/model_part.h"
#include "model/model_types.h"
#include "model/track_group.h"

#include <QString>

#include <map>
#include <optional>
#include <set>
#include <vector>

namespace tapegrove {

// The selected song's groups and names: its groups and which are open, the
// marks for export, the focus and the inspected item, its scenes, stereo links
// and damage; lookups and visibility of its V-Tracks, and the hand edits of
// groups and V-Track names.
class SelectedSong : public ModelPart {
public:
    using GroupList = std::vector<TrackGroup>;
    using SelectionState = TapegroveModel::SelectionState;

    explicit SelectedSong(TapegroveModel& model) : ModelPart(model) {}

    const std::set<QString>& selectedTracks() const { return m_selectedTracks; }
    const GroupList& groups() const { return m_groups; }
    const std::set<QString>& expanded() const { return m_expanded; }
    bool hideTiny() const { return m_hideTiny; }
    const std::optional<QString>& focusedGroup() const { return m_focusedGroup; }
    const std::vector<MixScene>& scenes() const { return m_scenes; }
    const std::optional<int>& activeScene() const { return m_activeScene; }
    const std::set<int>& linkedPairs() const { return m_linkedPairs; }
    const std::map<QString, std::vector<DamageRange>>& damage() const { return m_damage; }
    const std::optional<InspectedItem>& inspected() const { return m_inspected; }

    void setSelectedTracks(std::set<QString> value);
    void setGroups(GroupList value);
    void setExpanded(std::set<QString> value);
    void setHideTiny(bool value);
    void setFocusedGroup(std::optional<QString> value);
    void setScenes(std::vector<MixScene> value);
    void setActiveScene(std::optional<int> value);
    void setLinkedPairs(std::set<int> value);
    void setDamage(std::map<QString, std::vector<DamageRange>> value);
    void setInspected(std::optional<InspectedItem> value);

    // The song's groups (stored, else automatic), scenes, links and damage;
    // nothing but empty groups when no song is selected.
    void load(const ProjectChoice* selected);
    // Forgets the song: no groups, scenes, marks or damage, nothing inspected.
    void clear();

    std::optional<AudioTrack> track(const QString& id) const;
    std::optional<TrackGroup> group(const QString& trackID) const;
    std::vector<AudioTrack> tracks(const TrackGroup& group) const;
    static bool isTiny(const AudioTrack& track, int rate);
    std::vector<AudioTrack> visibleTracks(const TrackGroup& group) const;
    GroupList visibleGroups() const;
    int hiddenCount() const;
    SelectionState selection(const TrackGroup& group) const;
    void toggleSelection(const TrackGroup& group);
    void selectAllVisible();
    SceneContent content(const MixScene& scene) const;
    void selectTracks(const MixScene& scene);
    std::optional<MixScene> activeSceneValue() const;
    std::optional<std::size_t> groupIndex(const QString& groupID) const;

    void resetGroups();
    void rename(const QString& groupID, const QString& name);
    void move(const QString& trackID, const std::optional<QString>& target);
    void sortTracks(TrackGroup& group) const;
    void merge(const QString& source, const QString& target);
    void splitAll(const QString& groupID);
    void renameTrack(const QString& trackID, const QString& name);
    // Stores the song's groups when a song is selected.
    void storeGroups();

private:
    std::set<QString> m_selectedTracks;
    GroupList m_groups;
    std::set<QString> m_expanded;
    bool m_hideTiny = true;
    std::optional<QString> m_focusedGroup;
    std::vector<MixScene> m_scenes;
    std::optional<int> m_activeScene;
    std::set<int> m_linkedPairs;
    std::map<QString, std::vector<DamageRange>> m_damage;
    std::optional<InspectedItem> m_inspected;
};

} // namespace tapegrove

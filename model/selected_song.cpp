#include "model/selected_song.h"

#include "archive/scene_reader.h"
#include "model/group_store.h"
#include "model/grouping.h"
#include "model/job_status.h"
#include "model/model_text.h"
#include "model/name_store.h"
#include "model/sessions.h"
#include "model/song_library.h"

#include <QUuid>

#include <algorithm>
#include <limits>

namespace tapegrove {

void SelectedSong::setSelectedTracks(std::set<QString> value)
{
    publish(m_selectedTracks, std::move(value), &TapegroveModel::selectedTracksChanged);
}

void SelectedSong::setGroups(GroupList value)
{
    publish(m_groups, std::move(value), &TapegroveModel::groupsChanged);
}

void SelectedSong::setExpanded(std::set<QString> value)
{
    publish(m_expanded, std::move(value), &TapegroveModel::expandedChanged);
}

void SelectedSong::setHideTiny(bool value)
{
    publish(m_hideTiny, value, &TapegroveModel::hideTinyChanged);
}

void SelectedSong::setFocusedGroup(std::optional<QString> value)
{
    publish(m_focusedGroup, std::move(value), &TapegroveModel::focusedGroupChanged);
}

void SelectedSong::setScenes(std::vector<MixScene> value)
{
    publish(m_scenes, std::move(value), &TapegroveModel::scenesChanged);
}

void SelectedSong::setActiveScene(std::optional<int> value)
{
    publish(m_activeScene, value, &TapegroveModel::activeSceneChanged);
}

void SelectedSong::setLinkedPairs(std::set<int> value)
{
    publish(m_linkedPairs, std::move(value), &TapegroveModel::linkedPairsChanged);
}

void SelectedSong::setDamage(std::map<QString, std::vector<DamageRange>> value)
{
    publish(m_damage, std::move(value), &TapegroveModel::damageChanged);
}

void SelectedSong::setInspected(std::optional<InspectedItem> value)
{
    publish(m_inspected, std::move(value), &TapegroveModel::inspectedChanged);
}

void SelectedSong::load(const ProjectChoice* selected)
{
    if (!selected) {
        setGroups({});
        return;
    }
    // Copies: the change signals below may reach receivers that change the list.
    const ImageRef imageRef = selected->image;
    const ArchiveImage& image = *imageRef;
    const MusicProject project = selected->project;
    std::optional<GroupList> stored = GroupStore::load(project);
    GroupList groups = stored ? std::move(*stored) : Grouping::automatic(project);
    std::set<QString> expanded;
    for (const TrackGroup& group : groups)
        expanded.insert(group.id);
    setGroups(std::move(groups));
    setExpanded(std::move(expanded));
    setFocusedGroup(std::nullopt);
    setInspected(std::nullopt);
    setScenes(SceneReader::read(image, project));
    setLinkedPairs(SceneReader::linkedPairs(image, project));
    std::map<QString, std::vector<DamageRange>> damage;
    for (const AudioTrack& track : project.tracks) {
        std::vector<DamageRange> ranges = image.damage(project, track);
        if (!ranges.empty())
            damage.emplace(track.id(), std::move(ranges));
    }
    setDamage(std::move(damage));
}

void SelectedSong::clear()
{
    setGroups({});
    setScenes({});
    setSelectedTracks({});
    setDamage({});
    setInspected(std::nullopt);
}

std::optional<MixScene> SelectedSong::activeSceneValue() const
{
    if (!m_activeScene)
        return std::nullopt;
    for (const MixScene& scene : m_scenes) {
        if (scene.index == *m_activeScene)
            return scene;
    }
    return std::nullopt;
}

void SelectedSong::renameTrack(const QString& trackID, const QString& name)
{
    const ProjectChoice* selected = library().choice();
    if (!selected)
        return;
    const QString id = selected->id();
    SavedNames names = NameStore::load(id);
    const QString trimmed = name.trimmed();
    if (trimmed.isEmpty())
        names.tracks.erase(trackID);
    else
        names.tracks[trackID] = trimmed;
    NameStore::save(names, id);
    library().reapplyNames(id);
}

std::optional<AudioTrack> SelectedSong::track(const QString& id) const
{
    const ProjectChoice* selected = library().choice();
    if (!selected)
        return std::nullopt;
    for (const AudioTrack& candidate : selected->project.tracks) {
        if (candidate.id() == id)
            return candidate;
    }
    return std::nullopt;
}

std::optional<TrackGroup> SelectedSong::group(const QString& trackID) const
{
    for (const TrackGroup& candidate : m_groups) {
        if (candidate.trackIDs.contains(trackID))
            return candidate;
    }
    return std::nullopt;
}

std::vector<AudioTrack> SelectedSong::tracks(const TrackGroup& group) const
{
    const ProjectChoice* selected = library().choice();
    if (!selected)
        return {};
    std::vector<std::pair<qsizetype, AudioTrack>> found;
    for (const AudioTrack& candidate : selected->project.tracks) {
        const qsizetype position = group.trackIDs.indexOf(candidate.id());
        if (position >= 0)
            found.emplace_back(position, candidate);
    }
    std::stable_sort(found.begin(), found.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
    std::vector<AudioTrack> result;
    result.reserve(found.size());
    for (auto& [position, member] : found)
        result.push_back(std::move(member));
    return result;
}

bool SelectedSong::isTiny(const AudioTrack& track, int rate)
{
    std::int64_t samples = 0;
    for (const AudioEvent& event : track.events)
        samples += event.end - event.start;
    return samples < rate;
}

std::vector<AudioTrack> SelectedSong::visibleTracks(const TrackGroup& group) const
{
    std::vector<AudioTrack> members = tracks(group);
    if (m_hideTiny) {
        const ProjectChoice* selected = library().choice();
        const int rate = selected ? selected->project.sampleRate : 0;
        std::erase_if(members, [rate](const AudioTrack& member) { return isTiny(member, rate); });
    }
    return members;
}

SelectedSong::GroupList SelectedSong::visibleGroups() const
{
    GroupList visible;
    for (const TrackGroup& candidate : m_groups) {
        if (!visibleTracks(candidate).empty())
            visible.push_back(candidate);
    }
    return visible;
}

int SelectedSong::hiddenCount() const
{
    const ProjectChoice* selected = library().choice();
    if (!m_hideTiny || !selected)
        return 0;
    const MusicProject& project = selected->project;
    return static_cast<int>(std::count_if(project.tracks.begin(), project.tracks.end(),
                                          [&](const AudioTrack& t) { return isTiny(t, project.sampleRate); }));
}

SelectedSong::SelectionState SelectedSong::selection(const TrackGroup& group) const
{
    const std::vector<AudioTrack> visible = visibleTracks(group);
    const auto marked = static_cast<std::size_t>(std::count_if(
        visible.begin(), visible.end(), [&](const AudioTrack& t) { return m_selectedTracks.count(t.id()) > 0; }));
    if (marked == 0)
        return SelectionState::None;
    return marked == visible.size() ? SelectionState::All : SelectionState::Some;
}

void SelectedSong::toggleSelection(const TrackGroup& group)
{
    const bool unmark = selection(group) == SelectionState::All;
    std::set<QString> marks = m_selectedTracks;
    for (const AudioTrack& member : visibleTracks(group)) {
        if (unmark)
            marks.erase(member.id());
        else
            marks.insert(member.id());
    }
    setSelectedTracks(std::move(marks));
}

void SelectedSong::selectAllVisible()
{
    std::set<QString> marks;
    for (const TrackGroup& shown : visibleGroups()) {
        for (const AudioTrack& member : visibleTracks(shown))
            marks.insert(member.id());
    }
    setSelectedTracks(std::move(marks));
}

SceneContent SelectedSong::content(const MixScene& scene) const
{
    SceneContent result;
    const ProjectChoice* selected = library().choice();
    if (!selected)
        return result;
    const MusicProject& project = selected->project;
    for (std::size_t i = 0; i < scene.vtracks.size(); ++i) {
        const int number = static_cast<int>(i) + 1;
        const int vtrack = scene.vtracks[i];
        const auto exact = std::find_if(project.tracks.begin(), project.tracks.end(),
                                        [&](const AudioTrack& t) { return t.track == number && t.vtrack == vtrack; });
        if (exact != project.tracks.end())
            result.present.push_back(*exact);
        else if (std::any_of(project.tracks.begin(), project.tracks.end(),
                             [&](const AudioTrack& t) { return t.track == number; }))
            result.missing.emplace_back(number, vtrack);
    }
    return result;
}

void SelectedSong::selectTracks(const MixScene& scene)
{
    std::set<QString> marks;
    for (const AudioTrack& present : content(scene).present)
        marks.insert(present.id());
    setSelectedTracks(std::move(marks));
}

void SelectedSong::storeGroups()
{
    if (const ProjectChoice* selected = library().choice())
        GroupStore::save(m_groups, selected->project);
}

std::optional<std::size_t> SelectedSong::groupIndex(const QString& groupID) const
{
    for (std::size_t i = 0; i < m_groups.size(); ++i) {
        if (m_groups[i].id == groupID)
            return i;
    }
    return std::nullopt;
}

void SelectedSong::resetGroups()
{
    const ProjectChoice* selected = library().choice();
    if (!selected)
        return;
    // Taken before the change signals, whose receivers may change the list.
    const QString line =
        ModelText::text("Agrupamento automático restaurado em ") + selected->project.name + QLatin1Char('.');
    GroupStore::forget(selected->project);
    setGroups(Grouping::automatic(selected->project));
    setExpanded({});
    jobStatus().appendLog(line);
}

void SelectedSong::rename(const QString& groupID, const QString& name)
{
    sessions().setSessionDirty(true);
    const std::optional<std::size_t> index = groupIndex(groupID);
    if (!index || m_groups[*index].name == name)
        return;
    GroupList groups = m_groups;
    groups[*index].name = name;
    groups[*index].edited = true;
    setGroups(std::move(groups));
    storeGroups();
}

void SelectedSong::move(const QString& trackID, const std::optional<QString>& target)
{
    sessions().setSessionDirty(true);
    const std::optional<TrackGroup> source = group(trackID);
    if (!source || (target && *target == source->id))
        return;
    GroupList groups = m_groups;
    const auto sourceIt =
        std::find_if(groups.begin(), groups.end(), [&](const TrackGroup& g) { return g.trackIDs.contains(trackID); });
    const std::size_t sourceIndex = static_cast<std::size_t>(sourceIt - groups.begin());
    groups[sourceIndex].trackIDs.removeAll(trackID);
    groups[sourceIndex].edited = true;

    const auto targetIt =
        target ? std::find_if(groups.begin(), groups.end(), [&](const TrackGroup& g) { return g.id == *target; })
               : groups.end();
    if (targetIt != groups.end()) {
        targetIt->trackIDs.append(trackID);
        targetIt->edited = true;
        sortTracks(*targetIt);
    } else {
        TrackGroup made;
        made.id = QUuid::createUuid().toString(QUuid::WithoutBraces).toUpper();
        made.trackIDs = {trackID};
        made.colorIndex = Grouping::nextColorIndex(groups);
        made.edited = true;
        groups.insert(groups.begin() + static_cast<std::ptrdiff_t>(sourceIndex) + 1, std::move(made));
    }
    std::erase_if(groups, [](const TrackGroup& g) { return g.trackIDs.isEmpty(); });
    setGroups(std::move(groups));
    storeGroups();
}

void SelectedSong::sortTracks(TrackGroup& group) const
{
    const ProjectChoice* selected = library().choice();
    if (!selected)
        return;
    std::map<QString, int> keys;
    for (const AudioTrack& member : selected->project.tracks)
        keys.emplace(member.id(), Grouping::orderKey(member));
    const auto key = [&](const QString& id) {
        const auto found = keys.find(id);
        return found == keys.end() ? 0 : found->second;
    };
    std::stable_sort(group.trackIDs.begin(), group.trackIDs.end(),
                     [&](const QString& a, const QString& b) { return key(a) < key(b); });
}

void SelectedSong::merge(const QString& source, const QString& target)
{
    const std::optional<std::size_t> from = groupIndex(source);
    const std::optional<std::size_t> into = groupIndex(target);
    if (source == target || !from || !into)
        return;
    GroupList groups = m_groups;
    const TrackGroup merged = groups[*from];
    TrackGroup& kept = groups[*into];
    kept.trackIDs += merged.trackIDs;
    // Stored counts come from a file: saturate rather than overflow.
    if (__builtin_add_overflow(kept.simultaneousPasses, merged.simultaneousPasses, &kept.simultaneousPasses))
        kept.simultaneousPasses = merged.simultaneousPasses > 0 ? std::numeric_limits<std::int64_t>::max()
                                                                : std::numeric_limits<std::int64_t>::min();
    kept.copiedTrackIDs += merged.copiedTrackIDs;
    kept.edited = true;
    sortTracks(kept);
    groups.erase(groups.begin() + static_cast<std::ptrdiff_t>(*from));
    setGroups(std::move(groups));
    storeGroups();
}

void SelectedSong::splitAll(const QString& groupID)
{
    const std::optional<std::size_t> index = groupIndex(groupID);
    if (!index)
        return;
    const QStringList members = m_groups[*index].trackIDs;
    for (qsizetype i = 1; i < members.size(); ++i)
        move(members[i], std::nullopt);
}

} // namespace tapegrove

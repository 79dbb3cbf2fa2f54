// The selected song's groups: lookups, visibility, marks and hand edits.
#include "model/tapegrove_model.h"

#include "model/group_store.h"
#include "model/grouping.h"
#include "model/model_text.h"

#include <QUuid>

#include <algorithm>
#include <limits>

namespace tapegrove {

std::optional<AudioTrack> TapegroveModel::track(const QString& id) const
{
    const std::optional<ProjectChoice> selected = choice();
    if (!selected)
        return std::nullopt;
    for (const AudioTrack& candidate : selected->project.tracks) {
        if (candidate.id() == id)
            return candidate;
    }
    return std::nullopt;
}

std::optional<TrackGroup> TapegroveModel::group(const QString& trackID) const
{
    for (const TrackGroup& candidate : m_groups) {
        if (candidate.trackIDs.contains(trackID))
            return candidate;
    }
    return std::nullopt;
}

std::vector<AudioTrack> TapegroveModel::tracks(const TrackGroup& group) const
{
    const std::optional<ProjectChoice> selected = choice();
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

bool TapegroveModel::isTiny(const AudioTrack& track, int rate)
{
    std::int64_t samples = 0;
    for (const AudioEvent& event : track.events)
        samples += event.end - event.start;
    return samples < rate;
}

std::vector<AudioTrack> TapegroveModel::visibleTracks(const TrackGroup& group) const
{
    std::vector<AudioTrack> members = tracks(group);
    if (m_hideTiny) {
        const int rate = choice() ? choice()->project.sampleRate : 0;
        std::erase_if(members, [rate](const AudioTrack& member) { return isTiny(member, rate); });
    }
    return members;
}

GroupList TapegroveModel::visibleGroups() const
{
    GroupList visible;
    for (const TrackGroup& candidate : m_groups) {
        if (!visibleTracks(candidate).empty())
            visible.push_back(candidate);
    }
    return visible;
}

int TapegroveModel::hiddenCount() const
{
    const std::optional<ProjectChoice> selected = choice();
    if (!m_hideTiny || !selected)
        return 0;
    const MusicProject& project = selected->project;
    return static_cast<int>(std::count_if(project.tracks.begin(), project.tracks.end(),
                                          [&](const AudioTrack& t) { return isTiny(t, project.sampleRate); }));
}

TapegroveModel::SelectionState TapegroveModel::selection(const TrackGroup& group) const
{
    const std::vector<AudioTrack> visible = visibleTracks(group);
    const auto marked = static_cast<std::size_t>(std::count_if(
        visible.begin(), visible.end(), [&](const AudioTrack& t) { return m_selectedTracks.count(t.id()) > 0; }));
    if (marked == 0)
        return SelectionState::None;
    return marked == visible.size() ? SelectionState::All : SelectionState::Some;
}

void TapegroveModel::toggleSelection(const TrackGroup& group)
{
    const bool unmark = selection(group) == SelectionState::All;
    IdSet marks = m_selectedTracks;
    for (const AudioTrack& member : visibleTracks(group)) {
        if (unmark)
            marks.erase(member.id());
        else
            marks.insert(member.id());
    }
    setSelectedTracks(std::move(marks));
}

void TapegroveModel::selectAllVisible()
{
    IdSet marks;
    for (const TrackGroup& shown : visibleGroups()) {
        for (const AudioTrack& member : visibleTracks(shown))
            marks.insert(member.id());
    }
    setSelectedTracks(std::move(marks));
}

SceneContent TapegroveModel::content(const MixScene& scene) const
{
    SceneContent result;
    const std::optional<ProjectChoice> selected = choice();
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

void TapegroveModel::selectTracks(const MixScene& scene)
{
    IdSet marks;
    for (const AudioTrack& present : content(scene).present)
        marks.insert(present.id());
    setSelectedTracks(std::move(marks));
}

void TapegroveModel::storeGroups()
{
    if (const std::optional<ProjectChoice> selected = choice())
        GroupStore::save(m_groups, selected->project);
}

std::optional<std::size_t> TapegroveModel::groupIndex(const QString& groupID) const
{
    for (std::size_t i = 0; i < m_groups.size(); ++i) {
        if (m_groups[i].id == groupID)
            return i;
    }
    return std::nullopt;
}

void TapegroveModel::resetGroups()
{
    const std::optional<ProjectChoice> selected = choice();
    if (!selected)
        return;
    GroupStore::forget(selected->project);
    setGroups(Grouping::automatic(selected->project));
    setExpanded({});
    appendLog(ModelText::text("Agrupamento automático restaurado em ") + selected->project.name + QLatin1Char('.'));
}

void TapegroveModel::rename(const QString& groupID, const QString& name)
{
    setSessionDirty(true);
    const std::optional<std::size_t> index = groupIndex(groupID);
    if (!index || m_groups[*index].name == name)
        return;
    GroupList groups = m_groups;
    groups[*index].name = name;
    groups[*index].edited = true;
    setGroups(std::move(groups));
    storeGroups();
}

void TapegroveModel::move(const QString& trackID, const OptionalText& target)
{
    setSessionDirty(true);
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

void TapegroveModel::sortTracks(TrackGroup& group) const
{
    const std::optional<ProjectChoice> selected = choice();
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

void TapegroveModel::merge(const QString& source, const QString& target)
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

void TapegroveModel::splitAll(const QString& groupID)
{
    const std::optional<std::size_t> index = groupIndex(groupID);
    if (!index)
        return;
    const QStringList members = m_groups[*index].trackIDs;
    for (qsizetype i = 1; i < members.size(); ++i)
        move(members[i], std::nullopt);
}

} // namespace tapegrove

#include "model/grouping.h"

#include "base/number_text.h"

#include <QCoreApplication>

#include <algorithm>
#include <limits>
#include <map>

namespace tapegrove {

namespace {

constexpr std::int64_t kPageSize = 32768;
// A take may join a pass this many take numbers after the pass's last take
// plus that take's length in pages.
constexpr std::int64_t kTakeNumberSlack = 64;

// What one take leaves in the song.
struct Footprint {
    QString name;
    std::int64_t id = 0;
    std::int64_t pages = 0;
    std::int64_t origin = 0;
    std::int64_t firstStart = 0;
    std::set<QString> trackIDs;
    std::set<int> trackNumbers;
};

std::int64_t saturatingAdd(std::int64_t a, std::int64_t b)
{
    std::int64_t sum = 0;
    if (__builtin_add_overflow(a, b, &sum))
        return b > 0 ? std::numeric_limits<std::int64_t>::max() : std::numeric_limits<std::int64_t>::min();
    return sum;
}

std::int64_t saturatingSub(std::int64_t a, std::int64_t b)
{
    std::int64_t difference = 0;
    if (__builtin_sub_overflow(a, b, &difference))
        return b < 0 ? std::numeric_limits<std::int64_t>::max() : std::numeric_limits<std::int64_t>::min();
    return difference;
}

// The take number: the name after "TAKE" in base 16 (an optional sign
// accepted); 0 when that rest is empty, not hexadecimal or out of range.
std::int64_t takeNumber(const QString& name)
{
    QStringView rest = QStringView(name).mid(4);
    if (name.size() <= 4)
        return 0;
    bool negative = false;
    if (rest.startsWith(QLatin1Char('+')) || rest.startsWith(QLatin1Char('-'))) {
        negative = rest.front() == QLatin1Char('-');
        rest = rest.mid(1);
    }
    if (rest.isEmpty())
        return 0;
    std::uint64_t magnitude = 0;
    for (const QChar c : rest) {
        const int digit = c.isDigit() && c.unicode() < 128             ? c.unicode() - '0'
                          : (c.unicode() >= 'a' && c.unicode() <= 'f') ? c.unicode() - 'a' + 10
                          : (c.unicode() >= 'A' && c.unicode() <= 'F') ? c.unicode() - 'A' + 10
                                                                       : -1;
        if (digit < 0)
            return 0;
        if (magnitude > (std::numeric_limits<std::uint64_t>::max() >> 4))
            return 0;
        magnitude = magnitude << 4 | static_cast<std::uint64_t>(digit);
    }
    const std::uint64_t limit = static_cast<std::uint64_t>(std::numeric_limits<std::int64_t>::max());
    if (magnitude > limit + (negative ? 1 : 0))
        return 0;
    if (negative)
        return magnitude == limit + 1 ? std::numeric_limits<std::int64_t>::min()
                                      : -static_cast<std::int64_t>(magnitude);
    return static_cast<std::int64_t>(magnitude);
}

std::vector<Footprint> footprints(const MusicProject& project)
{
    std::map<QString, Footprint> byName;
    for (const AudioTrack& track : project.tracks) {
        const QString trackID = track.id();
        for (const AudioEvent& event : track.events) {
            const auto found = byName.find(event.take);
            if (found != byName.end()) {
                Footprint& footprint = found->second;
                if (event.start < footprint.firstStart) {
                    footprint.firstStart = event.start;
                    footprint.origin = saturatingSub(event.start, event.offset);
                }
                footprint.trackIDs.insert(trackID);
                footprint.trackNumbers.insert(track.track);
                continue;
            }
            Footprint footprint;
            footprint.name = event.take;
            footprint.id = takeNumber(event.take);
            const auto record = project.takes.find(event.take);
            footprint.pages = record == project.takes.end() ? 0 : record->second.size / kPageSize;
            footprint.origin = saturatingSub(event.start, event.offset);
            footprint.firstStart = event.start;
            footprint.trackIDs = {trackID};
            footprint.trackNumbers = {track.track};
            byName.emplace(event.take, std::move(footprint));
        }
    }
    std::vector<Footprint> sorted;
    sorted.reserve(byName.size());
    for (auto& entry : byName)
        sorted.push_back(std::move(entry.second));
    std::stable_sort(sorted.begin(), sorted.end(), [](const Footprint& a, const Footprint& b) { return a.id < b.id; });
    return sorted;
}

bool joins(const RecordingPass& pass, const Footprint& footprint)
{
    if (pass.origin != footprint.origin)
        return false;
    const std::int64_t pageDifference = saturatingSub(pass.pages, footprint.pages);
    if (pageDifference < -1 || pageDifference > 1)
        return false;
    const std::int64_t gap = saturatingSub(footprint.id, pass.lastID);
    if (gap <= 0 || gap > saturatingAdd(pass.lastPages, kTakeNumberSlack))
        return false;
    for (const int number : footprint.trackNumbers) {
        if (pass.trackNumbers.count(number))
            return false;
    }
    return true;
}

// Disjoint sets over V-Track ids.
class TrackUnion {
public:
    explicit TrackUnion(const MusicProject& project)
    {
        for (const AudioTrack& track : project.tracks)
            m_parent.emplace(track.id(), track.id());
    }

    QString find(QString id) const
    {
        for (;;) {
            const auto parent = m_parent.find(id);
            if (parent == m_parent.end() || parent->second == id)
                return id;
            id = parent->second;
        }
    }

    void join(const std::set<QString>& ids)
    {
        if (ids.empty())
            return;
        const QString root = find(*ids.begin());
        for (const QString& id : ids) {
            const QString other = find(id);
            if (other != root && m_parent.count(other))
                m_parent[other] = root;
        }
    }

private:
    std::map<QString, QString> m_parent;
};

QString ranges(const std::vector<int>& numbers)
{
    QStringList pieces;
    std::size_t i = 0;
    while (i < numbers.size()) {
        std::size_t j = i;
        while (j + 1 < numbers.size() && numbers[j + 1] == numbers[j] + 1)
            ++j;
        const std::size_t run = j - i + 1;
        if (run >= 3)
            pieces.append(integerText(numbers[i]) + QChar(0x2013) + integerText(numbers[j]));
        else if (run == 2)
            pieces.append(integerText(numbers[i]) + QStringLiteral(", ") + integerText(numbers[j]));
        else
            pieces.append(integerText(numbers[i]));
        i = j + 1;
    }
    return pieces.join(QStringLiteral(", "));
}

} // namespace

std::vector<RecordingPass> Grouping::passes(const MusicProject& project)
{
    std::vector<RecordingPass> passes;
    for (const Footprint& footprint : footprints(project)) {
        auto target = std::find_if(passes.rbegin(), passes.rend(),
                                   [&](const RecordingPass& pass) { return joins(pass, footprint); });
        if (target != passes.rend()) {
            target->takes.append(footprint.name);
            target->trackIDs.insert(footprint.trackIDs.begin(), footprint.trackIDs.end());
            target->trackNumbers.insert(footprint.trackNumbers.begin(), footprint.trackNumbers.end());
            target->lastID = footprint.id;
            target->lastPages = footprint.pages;
            continue;
        }
        passes.push_back(RecordingPass{{footprint.name},
                                       footprint.trackIDs,
                                       footprint.trackNumbers,
                                       footprint.origin,
                                       footprint.pages,
                                       footprint.id,
                                       footprint.pages});
    }
    return passes;
}

std::vector<TrackGroup> Grouping::automatic(const MusicProject& project)
{
    const std::vector<RecordingPass> allPasses = passes(project);
    std::vector<const RecordingPass*> multiTrack;
    TrackUnion sets(project);
    for (const RecordingPass& pass : allPasses) {
        if (pass.trackIDs.size() >= 2) {
            multiTrack.push_back(&pass);
            sets.join(pass.trackIDs);
        }
    }

    std::map<QString, std::set<QString>> players;
    for (const AudioTrack& track : project.tracks) {
        for (const AudioEvent& event : track.events)
            players[event.take].insert(track.id());
    }
    std::set<QString> copied;
    for (const auto& [take, ids] : players) {
        if (ids.size() >= 2) {
            sets.join(ids);
            copied.insert(ids.begin(), ids.end());
        }
    }

    std::map<QString, std::vector<const AudioTrack*>> byRoot;
    for (const AudioTrack& track : project.tracks)
        byRoot[sets.find(track.id())].push_back(&track);

    std::vector<std::vector<const AudioTrack*>> lists;
    lists.reserve(byRoot.size());
    for (auto& entry : byRoot) {
        std::vector<const AudioTrack*>& members = entry.second;
        std::stable_sort(members.begin(), members.end(),
                         [](const AudioTrack* a, const AudioTrack* b) { return orderKey(*a) < orderKey(*b); });
        lists.push_back(std::move(members));
    }
    std::stable_sort(lists.begin(), lists.end(),
                     [](const auto& a, const auto& b) { return orderKey(*a.front()) < orderKey(*b.front()); });

    std::vector<TrackGroup> groups;
    groups.reserve(lists.size());
    for (std::size_t g = 0; g < lists.size(); ++g) {
        TrackGroup group;
        for (const AudioTrack* track : lists[g]) {
            const QString id = track->id();
            group.trackIDs.append(id);
            if (copied.count(id))
                group.copiedTrackIDs.append(id);
        }
        group.id = group.trackIDs.join(QLatin1Char(','));
        group.colorIndex = static_cast<std::int64_t>(g % palette);
        for (const RecordingPass* pass : multiTrack) {
            const bool shares = std::any_of(group.trackIDs.begin(), group.trackIDs.end(),
                                            [&](const QString& id) { return pass->trackIDs.count(id) > 0; });
            if (shares)
                ++group.simultaneousPasses;
        }
        groups.push_back(std::move(group));
    }
    return groups;
}

QString Grouping::describe(const TrackGroup& group, const MusicProject& project)
{
    std::set<int> trackNumbers;
    std::set<int> vtrackNumbers;
    for (const AudioTrack& track : project.tracks) {
        if (group.trackIDs.contains(track.id())) {
            trackNumbers.insert(track.track);
            vtrackNumbers.insert(track.vtrack);
        }
    }
    const QString trackWord = trackNumbers.size() == 1 ? QCoreApplication::translate("Grouping", "Pista ")
                                                       : QCoreApplication::translate("Grouping", "Pistas ");
    const QString vtrackWord = vtrackNumbers.size() == 1 ? QCoreApplication::translate("Grouping", "V-Track ")
                                                         : QCoreApplication::translate("Grouping", "V-Tracks ");
    return trackWord + ranges({trackNumbers.begin(), trackNumbers.end()}) + QStringLiteral(" · ") + vtrackWord
           + ranges({vtrackNumbers.begin(), vtrackNumbers.end()});
}

QString Grouping::displayName(const TrackGroup& group, const MusicProject& project)
{
    const QString trimmed = group.name.trimmed();
    if (!trimmed.isEmpty())
        return trimmed;
    if (group.trackIDs.size() == 1) {
        for (const AudioTrack& track : project.tracks) {
            if (track.id() == group.trackIDs.front() && track.name && !track.name->isEmpty())
                return *track.name;
        }
    }
    return describe(group, project);
}

std::int64_t Grouping::nextColorIndex(const std::vector<TrackGroup>& groups)
{
    if (groups.empty())
        return 0;
    const auto largest = std::max_element(groups.begin(), groups.end(),
                                          [](const auto& a, const auto& b) { return a.colorIndex < b.colorIndex; });
    return saturatingAdd(largest->colorIndex, 1);
}

} // namespace tapegrove

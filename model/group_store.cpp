#include "model/group_store.h"

#include "base/app_folders.h"
#include "base/errors.h"
#include "base/json_fields.h"
#include "model/store_file.h"

#include <QJsonArray>

#include <algorithm>

namespace tapegrove {

namespace {

// Throws ArchiveError when the file exists but is unreadable or of the wrong shape.
std::map<QString, GroupStore::Groups> readChecked(const QString& path)
{
    std::map<QString, GroupStore::Groups> all;
    const std::optional<QJsonObject> object = StoreFile::read(path);
    if (!object)
        return all;
    for (auto it = object->begin(); it != object->end(); ++it) {
        require(it.value().isArray(), "JSON inválido: grupos de uma música não são uma lista.");
        GroupStore::Groups groups;
        for (const QJsonValue& group : it.value().toArray())
            groups.push_back(trackGroupFromJson(requireObject(group, "grupos")));
        all.emplace(it.key(), std::move(groups));
    }
    return all;
}

QJsonObject encode(const std::map<QString, GroupStore::Groups>& all)
{
    QJsonObject object;
    for (const auto& [id, groups] : all) {
        QJsonArray array;
        for (const TrackGroup& group : groups)
            array.append(toJson(group));
        object.insert(id, array);
    }
    return object;
}

} // namespace

QString GroupStore::file()
{
    return AppFolders::data() + QStringLiteral("/grupos.json");
}

std::map<QString, GroupStore::Groups> GroupStore::loadAll()
{
    try {
        return readChecked(file());
    } catch (const ArchiveError&) {
        return {};
    }
}

std::optional<GroupStore::Groups> GroupStore::load(const MusicProject& project)
{
    const std::map<QString, Groups> all = loadAll();
    const auto entry = all.find(project.id);
    if (entry == all.end())
        return std::nullopt;

    QStringList stored;
    for (const TrackGroup& group : entry->second)
        stored.append(group.trackIDs);
    QStringList songIDs;
    for (const AudioTrack& track : project.tracks)
        songIDs.append(track.id());
    // Every V-Track exactly once and nothing else: equal as sorted lists.
    std::sort(stored.begin(), stored.end());
    std::sort(songIDs.begin(), songIDs.end());
    if (stored != songIDs)
        return std::nullopt;

    Groups groups;
    std::copy_if(entry->second.begin(), entry->second.end(), std::back_inserter(groups),
                 [](const TrackGroup& group) { return !group.trackIDs.isEmpty(); });
    return groups;
}

void GroupStore::save(const Groups& groups, const MusicProject& project)
{
    save(groups, project.id);
}

void GroupStore::save(const Groups& groups, const QString& id)
{
    saveAll({{id, groups}});
}

void GroupStore::saveAll(const std::map<QString, Groups>& entries)
{
    if (entries.empty())
        return;
    StoreFile::update(
        file(), readChecked,
        [&](std::map<QString, Groups>& all) {
            for (const auto& [id, groups] : entries)
                all[id] = groups;
        },
        encode, QJsonDocument::Indented);
}

void GroupStore::forget(const MusicProject& project)
{
    StoreFile::update(
        file(), readChecked, [&](std::map<QString, Groups>& all) { all.erase(project.id); }, encode,
        QJsonDocument::Compact);
}

} // namespace tapegrove

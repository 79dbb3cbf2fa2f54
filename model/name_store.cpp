#include "model/name_store.h"

#include "base/app_folders.h"
#include "base/errors.h"
#include "model/store_file.h"

namespace tapegrove {

namespace {

// Throws ArchiveError when the file exists but is unreadable or of the wrong shape.
std::map<QString, SavedNames> readChecked(const QString& path)
{
    std::map<QString, SavedNames> all;
    const std::optional<QJsonObject> object = StoreFile::read(path);
    if (!object)
        return all;
    for (auto it = object->begin(); it != object->end(); ++it) {
        require(it.value().isObject(), "JSON inválido: nomes de uma música não são um objeto.");
        all.emplace(it.key(), savedNamesFromJson(it.value().toObject()));
    }
    return all;
}

// The song's entry in the store as read, or no names.
const SavedNames& entryOf(const std::map<QString, SavedNames>& all, const QString& id)
{
    static const SavedNames none;
    const auto entry = all.find(id);
    return entry == all.end() ? none : entry->second;
}

QJsonObject encode(const std::map<QString, SavedNames>& all)
{
    QJsonObject object;
    for (const auto& [id, names] : all)
        object.insert(id, toJson(names));
    return object;
}

} // namespace

QString NameStore::file()
{
    return AppFolders::data() + QStringLiteral("/nomes.json");
}

std::map<QString, SavedNames> NameStore::loadAll()
{
    try {
        return readChecked(file());
    } catch (const ArchiveError&) {
        return {};
    }
}

SavedNames NameStore::load(const QString& id)
{
    return entryOf(loadAll(), id);
}

void NameStore::save(const SavedNames& names, const QString& id)
{
    saveAll({{id, names}});
}

void NameStore::saveAll(const std::map<QString, SavedNames>& entries)
{
    if (entries.empty())
        return;
    StoreFile::update(
        file(), readChecked,
        [&](std::map<QString, SavedNames>& all) {
            for (const auto& [id, names] : entries) {
                if (names.isEmpty())
                    all.erase(id);
                else
                    all[id] = names;
            }
        },
        encode, QJsonDocument::Indented);
}

MusicProject NameStore::apply(MusicProject project)
{
    return NameStore::apply(std::move(project), loadAll());
}

MusicProject NameStore::apply(MusicProject project, const std::map<QString, SavedNames>& all)
{
    if (project.vsName.isEmpty())
        project.vsName = project.name;
    const SavedNames& names = entryOf(all, project.id);
    project.name = names.song && !names.song->isEmpty() ? *names.song : project.vsName;
    for (AudioTrack& track : project.tracks) {
        const auto saved = names.tracks.find(track.id());
        if (saved != names.tracks.end() && !saved->second.isEmpty())
            track.name = saved->second;
        else
            track.name.reset();
    }
    return project;
}

} // namespace tapegrove

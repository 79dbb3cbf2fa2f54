#pragma once

#include "archive/song_model.h"
#include "model/saved_names.h"

#include <QString>

#include <map>

namespace tapegrove {

// The user's song and V-Track names per song in "nomes.json", keyed by song
// id. Read on every call; errors are never reported to the caller (writes that
// fail go to the log).
namespace NameStore {
// ".../Tapegrove/nomes.json", beside the group store; creates the folder.
QString file();
std::map<QString, SavedNames> loadAll();
// The song's names, or the empty value.
SavedNames load(const QString& id);
// Stores the names, or removes the entry when they are empty.
void save(const SavedNames& names, const QString& id);
// save() for every song in `entries`, in one write. Nothing is written when
// `entries` is empty.
void saveAll(const std::map<QString, SavedNames>& entries);
// The song with its saved names applied: `vsName` keeps the recorder's
// name, `name` and the V-Track names come from the store.
MusicProject apply(MusicProject project);
// The same with the store already read by loadAll(), for many songs at once.
MusicProject apply(MusicProject project, const std::map<QString, SavedNames>& all);

} // namespace NameStore

} // namespace tapegrove

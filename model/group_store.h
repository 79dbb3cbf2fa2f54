#pragma once

#include "archive/song_model.h"
#include "model/track_group.h"

#include <QString>

#include <map>
#include <optional>
#include <vector>

namespace tapegrove {

// The user's groups per song in "grupos.json", keyed by song id. Nothing is
// kept in memory; every call reads the file. No call reports an error: failures
// to read count as an empty store, failures to write go to the log.
namespace GroupStore {
using Groups = std::vector<TrackGroup>;

// ".../Tapegrove/grupos.json"; creates the folder.
QString file();
std::map<QString, Groups> loadAll();
// The stored groups when they cover exactly the song's V-Tracks, each once;
// groups without members are left out.
std::optional<Groups> load(const MusicProject& project);
void save(const Groups& groups, const MusicProject& project);
void save(const Groups& groups, const QString& id);
// Replaces the entries of every song in `entries` in one write; the other
// songs' entries stay. Nothing is written when `entries` is empty.
void saveAll(const std::map<QString, Groups>& entries);
// Removes the song's entry (written compact).
void forget(const MusicProject& project);

} // namespace GroupStore

} // namespace tapegrove

#pragma once

#include <QJsonObject>
#include <QString>

#include <map>
#include <optional>

namespace tapegrove {

// The names a user gave one song and its V-Tracks.
struct SavedNames {
    std::optional<QString> song;       // absent when the song was never named
    std::map<QString, QString> tracks; // by AudioTrack id

    bool isEmpty() const { return (!song || song->isEmpty()) && tracks.empty(); }

    friend bool operator==(const SavedNames&, const SavedNames&) = default;
};

// "song" is written only when present; "tracks" always, and it is required on
// reading (ArchiveError otherwise).
QJsonObject toJson(const SavedNames& names);
SavedNames savedNamesFromJson(const QJsonObject& object);

} // namespace tapegrove

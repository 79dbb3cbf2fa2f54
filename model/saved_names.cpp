#include "model/saved_names.h"

#include "base/errors.h"
#include "base/json_fields.h"

namespace tapegrove {

QJsonObject toJson(const SavedNames& names)
{
    QJsonObject tracks;
    for (const auto& [id, name] : names.tracks)
        tracks.insert(id, name);
    QJsonObject object{{QStringLiteral("tracks"), tracks}};
    if (names.song)
        object.insert(QStringLiteral("song"), *names.song);
    return object;
}

SavedNames savedNamesFromJson(const QJsonObject& object)
{
    SavedNames names;
    names.song = optionalString(object, "song");
    const QJsonObject tracks = requireObject(object, "tracks");
    for (auto it = tracks.begin(); it != tracks.end(); ++it) {
        require(it.value().isString(), "JSON inválido: campo \"tracks\" ausente ou com tipo errado.");
        names.tracks.emplace(it.key(), it.value().toString());
    }
    return names;
}

} // namespace tapegrove

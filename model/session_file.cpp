#include "model/session_file.h"

#include "base/errors.h"
#include "base/json_fields.h"

#include <QJsonArray>

namespace tapegrove {

namespace {

QJsonArray textArray(const QStringList& texts)
{
    QJsonArray array;
    for (const QString& text : texts)
        array.append(text);
    return array;
}

// A JSON object whose every value is decoded by `decode`.
template <typename T, typename Decode>
std::map<QString, T> objectMap(const QJsonObject& object, const char* key, Decode decode)
{
    std::map<QString, T> result;
    for (auto it = object.begin(); it != object.end(); ++it)
        result.emplace(it.key(), decode(it.value(), key));
    return result;
}

} // namespace

QJsonObject toJson(const SessionFile& session)
{
    QJsonObject groups;
    for (const auto& [id, list] : session.groups) {
        QJsonArray array;
        for (const TrackGroup& group : list)
            array.append(toJson(group));
        groups.insert(id, array);
    }
    QJsonObject names;
    for (const auto& [id, saved] : session.names)
        names.insert(id, toJson(saved));

    QJsonObject object{
        {QStringLiteral("version"), session.version},
        {QStringLiteral("images"), textArray(session.images)},
        {QStringLiteral("groups"), groups},
        {QStringLiteral("names"), names},
    };
    if (session.selected)
        object.insert(QStringLiteral("selected"), *session.selected);
    if (session.destination)
        object.insert(QStringLiteral("destination"), *session.destination);
    if (session.abletonDestination)
        object.insert(QStringLiteral("abletonDestination"), *session.abletonDestination);
    if (session.joinStereo)
        object.insert(QStringLiteral("joinStereo"), *session.joinStereo);
    if (session.mixers) {
        QJsonObject mixers;
        for (const auto& [id, state] : *session.mixers)
            mixers.insert(id, toJson(state));
        object.insert(QStringLiteral("mixers"), mixers);
    }
    return object;
}

SessionFile sessionFileFromJson(const QJsonObject& object)
{
    SessionFile session;
    session.version = static_cast<int>(requireInt(object, "version", INT32_MIN, INT32_MAX));
    for (const QJsonValue& image : requireArray(object, "images")) {
        require(image.isString(), "JSON inválido: \"images\" deve conter textos.");
        session.images.append(image.toString());
    }
    session.selected = optionalString(object, "selected");
    session.groups = objectMap<std::vector<TrackGroup>>(
        requireObject(object, "groups"), "groups", [](const QJsonValue& value, const char*) {
            require(value.isArray(), "JSON inválido: grupos de uma música não são uma lista.");
            std::vector<TrackGroup> list;
            for (const QJsonValue& group : value.toArray())
                list.push_back(trackGroupFromJson(requireObject(group, "groups")));
            return list;
        });
    session.names = objectMap<SavedNames>(
        requireObject(object, "names"), "names",
        [](const QJsonValue& value, const char* key) { return savedNamesFromJson(requireObject(value, key)); });
    session.destination = optionalString(object, "destination");
    session.abletonDestination = optionalString(object, "abletonDestination");
    if (object.contains(QLatin1String("joinStereo")) && !object.value(QLatin1String("joinStereo")).isNull())
        session.joinStereo = requireBool(object, "joinStereo");
    if (object.contains(QLatin1String("mixers")) && !object.value(QLatin1String("mixers")).isNull())
        session.mixers = objectMap<MixerState>(
            requireObject(object, "mixers"), "mixers",
            [](const QJsonValue& value, const char* key) { return mixerStateFromJson(requireObject(value, key)); });
    return session;
}

} // namespace tapegrove

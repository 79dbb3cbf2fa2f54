#include "model/track_group.h"

#include "base/errors.h"
#include "base/json_fields.h"

#include <QJsonArray>

namespace tapegrove {

namespace {

QStringList requireStrings(const QJsonObject& object, const char* key)
{
    QStringList strings;
    for (const QJsonValue& value : requireArray(object, key)) {
        require(value.isString(),
                QStringLiteral("JSON inválido: campo \"%1\" ausente ou com tipo errado.").arg(QString::fromUtf8(key)));
        strings.append(value.toString());
    }
    return strings;
}

} // namespace

QJsonObject toJson(const TrackGroup& group)
{
    return QJsonObject{
        {QStringLiteral("id"), group.id},
        {QStringLiteral("name"), group.name},
        {QStringLiteral("trackIDs"), QJsonArray::fromStringList(group.trackIDs)},
        {QStringLiteral("colorIndex"), static_cast<qint64>(group.colorIndex)},
        {QStringLiteral("simultaneousPasses"), static_cast<qint64>(group.simultaneousPasses)},
        {QStringLiteral("copiedTrackIDs"), QJsonArray::fromStringList(group.copiedTrackIDs)},
        {QStringLiteral("edited"), group.edited},
    };
}

TrackGroup trackGroupFromJson(const QJsonObject& object)
{
    TrackGroup group;
    group.id = requireString(object, "id");
    group.name = requireString(object, "name");
    group.trackIDs = requireStrings(object, "trackIDs");
    group.colorIndex = requireInt(object, "colorIndex");
    group.simultaneousPasses = requireInt(object, "simultaneousPasses");
    group.copiedTrackIDs = requireStrings(object, "copiedTrackIDs");
    group.edited = requireBool(object, "edited");
    return group;
}

} // namespace tapegrove

#include "render/export_result.h"

#include "base/errors.h"
#include "base/json_fields.h"

#include <QJsonArray>

namespace tapegrove {

namespace {

// The fields both results share, around their track objects.
template <typename Result>
QJsonObject sharedFields(const Result& result)
{
    return QJsonObject{
        {QStringLiteral("project"), result.project},
        {QStringLiteral("mode"), result.mode},
        {QStringLiteral("sampleRate"), result.sampleRate},
        {QStringLiteral("bitDepth"), result.bitDepth},
        {QStringLiteral("source"), result.source},
        {QStringLiteral("sourceSHA256"), result.sourceSHA256},
        {QStringLiteral("timelineOrigin"), static_cast<qint64>(result.timelineOrigin)},
        {QStringLiteral("samples"), static_cast<qint64>(result.samples)},
        {QStringLiteral("warnings"), QJsonArray::fromStringList(result.warnings)},
        {QStringLiteral("metadata"), toJson(result.metadata)},
    };
}

template <typename Result>
void readSharedFields(const QJsonObject& object, Result& result)
{
    result.project = requireString(object, "project");
    result.mode = requireString(object, "mode");
    result.sampleRate = static_cast<int>(requireInt(object, "sampleRate", INT32_MIN, INT32_MAX));
    result.bitDepth = static_cast<int>(requireInt(object, "bitDepth", INT32_MIN, INT32_MAX));
    result.source = requireString(object, "source");
    result.sourceSHA256 = requireString(object, "sourceSHA256");
    result.timelineOrigin = requireInt(object, "timelineOrigin");
    result.samples = requireInt(object, "samples");
    for (const QJsonValue& warning : requireArray(object, "warnings")) {
        if (!warning.isString())
            throw ArchiveError(QStringLiteral("JSON inválido: campo \"warnings\" ausente ou com tipo errado."));
        result.warnings << warning.toString();
    }
    result.metadata = projectMetadataFromJson(requireObject(object, "metadata"));
}

} // namespace

QJsonObject toJson(const ExportResult& result)
{
    QJsonObject object = sharedFields(result);
    object.insert(QStringLiteral("track"), toJson(result.track));
    return object;
}

QJsonObject toJson(const PairExportResult& result)
{
    QJsonObject object = sharedFields(result);
    object.insert(QStringLiteral("left"), toJson(result.left));
    object.insert(QStringLiteral("right"), toJson(result.right));
    return object;
}

ExportResult exportResultFromJson(const QJsonObject& object)
{
    ExportResult result;
    readSharedFields(object, result);
    result.track = audioTrackFromJson(requireObject(object, "track"));
    return result;
}

PairExportResult pairExportResultFromJson(const QJsonObject& object)
{
    PairExportResult result;
    readSharedFields(object, result);
    result.left = audioTrackFromJson(requireObject(object, "left"));
    result.right = audioTrackFromJson(requireObject(object, "right"));
    return result;
}

} // namespace tapegrove

#include "base/json_fields.h"

#include "base/errors.h"

#include <QVariant>

#include <cfloat>
#include <cmath>

namespace tapegrove {

namespace {

[[noreturn]] void badKey(const char* key)
{
    throw ArchiveError(
        QStringLiteral("JSON inválido: campo \"%1\" ausente ou com tipo errado.").arg(QString::fromUtf8(key)));
}

QJsonValue present(const QJsonObject& object, const char* key)
{
    const QJsonValue value = object.value(QLatin1String(key));
    if (value.isUndefined())
        badKey(key);
    return value;
}

// Casting a double beyond the float range is undefined behaviour.
float narrowToFloat(double value, const char* key)
{
    if (std::isfinite(value) && std::fabs(value) > static_cast<double>(FLT_MAX))
        badKey(key);
    return static_cast<float>(value);
}

} // namespace

std::optional<std::int64_t> jsonInteger(const QJsonValue& value)
{
    if (!value.isDouble())
        return std::nullopt;
    // Qt keeps integers parsed from text as 64-bit integers; anything else is a double.
    const QVariant variant = value.toVariant();
    if (variant.typeId() == QMetaType::LongLong)
        return variant.toLongLong();
    const double d = value.toDouble();
    if (!std::isfinite(d) || std::floor(d) != d || std::fabs(d) > 9007199254740992.0)
        return std::nullopt;
    return static_cast<std::int64_t>(d);
}

std::int64_t requireInt(const QJsonObject& object, const char* key, std::int64_t min, std::int64_t max)
{
    const std::optional<std::int64_t> v = jsonInteger(present(object, key));
    if (!v || *v < min || *v > max)
        badKey(key);
    return *v;
}

double requireDouble(const QJsonObject& object, const char* key)
{
    const QJsonValue value = present(object, key);
    if (!value.isDouble())
        badKey(key);
    return value.toDouble();
}

float requireFloat(const QJsonObject& object, const char* key)
{
    return narrowToFloat(requireDouble(object, key), key);
}

bool requireBool(const QJsonObject& object, const char* key)
{
    const QJsonValue value = present(object, key);
    if (!value.isBool())
        badKey(key);
    return value.toBool();
}

QString requireString(const QJsonObject& object, const char* key)
{
    const QJsonValue value = present(object, key);
    if (!value.isString())
        badKey(key);
    return value.toString();
}

QJsonArray requireArray(const QJsonObject& object, const char* key)
{
    const QJsonValue value = present(object, key);
    if (!value.isArray())
        badKey(key);
    return value.toArray();
}

QJsonObject requireObject(const QJsonObject& object, const char* key)
{
    return requireObject(present(object, key), key);
}

QJsonObject requireObject(const QJsonValue& value, const char* what)
{
    if (!value.isObject())
        badKey(what);
    return value.toObject();
}

std::optional<QString> optionalString(const QJsonObject& object, const char* key)
{
    const QJsonValue value = object.value(QLatin1String(key));
    if (value.isUndefined() || value.isNull())
        return std::nullopt;
    if (!value.isString())
        badKey(key);
    return value.toString();
}

std::optional<double> optionalDouble(const QJsonObject& object, const char* key)
{
    const QJsonValue value = object.value(QLatin1String(key));
    if (value.isUndefined() || value.isNull())
        return std::nullopt;
    if (!value.isDouble())
        badKey(key);
    return value.toDouble();
}

std::optional<float> optionalFloat(const QJsonObject& object, const char* key)
{
    const std::optional<double> value = optionalDouble(object, key);
    if (!value)
        return std::nullopt;
    return narrowToFloat(*value, key);
}

std::optional<std::int64_t> optionalInt(const QJsonObject& object, const char* key, std::int64_t min, std::int64_t max)
{
    const QJsonValue value = object.value(QLatin1String(key));
    if (value.isUndefined() || value.isNull())
        return std::nullopt;
    const std::optional<std::int64_t> v = jsonInteger(value);
    if (!v || *v < min || *v > max)
        badKey(key);
    return v;
}

} // namespace tapegrove

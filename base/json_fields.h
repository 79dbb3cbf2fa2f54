#pragma once

#include <QJsonArray>
#include <QJsonObject>
#include <QJsonValue>
#include <QString>

#include <cstdint>
#include <optional>

namespace tapegrove {

// Strict readers of decoded JSON: a missing key, a wrong type or an integer out
// of range throws ArchiveError naming the key.

// An integer held by a JSON number: integral and within [min, max].
std::optional<std::int64_t> jsonInteger(const QJsonValue& value);

std::int64_t requireInt(const QJsonObject& object, const char* key, std::int64_t min = INT64_MIN,
                        std::int64_t max = INT64_MAX);
double requireDouble(const QJsonObject& object, const char* key);
// A number that fits a float; a larger magnitude is refused, never cast.
float requireFloat(const QJsonObject& object, const char* key);
bool requireBool(const QJsonObject& object, const char* key);
QString requireString(const QJsonObject& object, const char* key);
QJsonArray requireArray(const QJsonObject& object, const char* key);
QJsonObject requireObject(const QJsonObject& object, const char* key);
QJsonObject requireObject(const QJsonValue& value, const char* what);

// Absent (or null) keys give nullopt; a present key of the wrong type throws.
std::optional<QString> optionalString(const QJsonObject& object, const char* key);
std::optional<double> optionalDouble(const QJsonObject& object, const char* key);
std::optional<float> optionalFloat(const QJsonObject& object, const char* key);
std::optional<std::int64_t> optionalInt(const QJsonObject& object, const char* key, std::int64_t min = INT64_MIN,
                                        std::int64_t max = INT64_MAX);

} // namespace tapegrove

#include "model/session_file.h"

#include "base/errors.h"
#include "testing/qt_printers.h"

#include <QJsonArray>
#include <QJsonDocument>

#include <gtest/gtest.h>

namespace tapegrove {
namespace {

QJsonObject parsed(const char* json)
{
    return QJsonDocument::fromJson(QByteArray(json)).object();
}

TEST(SessionFileJson, RoundTripLeavesAbsentFieldsOut)
{
    SessionFile full;
    full.images = {QStringLiteral("/a/Disco1/CD.ibq"), QStringLiteral("/a/Disco2/CD.ibq")};
    full.selected = QStringLiteral("abc-2");
    full.groups[QStringLiteral("abc-2")] = {TrackGroup{"G", "Voz", {"1-1"}, 3, 1, {}, true}};
    full.names[QStringLiteral("abc-2")] = SavedNames{QStringLiteral("Canção"), {{"1-1", "Voz"}}};
    full.destination = QStringLiteral("/saida");
    full.abletonDestination = QStringLiteral("/live");
    full.joinStereo = false;
    MixerState state;
    state.channels[2].decibels.reset();
    state.scene = 3;
    full.mixers = std::map<QString, MixerState>{{QStringLiteral("abc-2"), state}};
    EXPECT_EQ(sessionFileFromJson(toJson(full)), full);

    SessionFile bare;
    const QJsonObject object = toJson(bare);
    EXPECT_EQ(object.keys(), (QStringList{"groups", "images", "names", "version"}));
    EXPECT_EQ(object.value(QLatin1String("version")).toInt(), 2);
    EXPECT_EQ(sessionFileFromJson(object), bare);
}

TEST(SessionFileJson, AnyVersionReadsButRequiredKeysAndTypesAreChecked)
{
    EXPECT_EQ(sessionFileFromJson(parsed(R"({"version":7,"images":["/x.iso"],"groups":{},"names":{}})")).version, 7);
    const char* broken[] = {
        R"({"version":2,"images":[],"groups":{}})",                  // no names
        R"({"images":[],"groups":{},"names":{}})",                   // no version
        R"({"version":2,"images":"/x.iso","groups":{},"names":{}})", // images not a list
        R"({"version":2,"images":[3],"groups":{},"names":{}})",
        R"({"version":2,"images":[],"groups":{"s":{}},"names":{}})",
        R"({"version":2,"images":[],"groups":{"s":[{"id":"g"}]},"names":{}})", // a group short of keys
        R"({"version":2,"images":[],"groups":{},"names":{},"joinStereo":"sim"})",
        R"({"version":2,"images":[],"groups":{},"names":{},"mixers":{"s":{"masterDB":0}}})",
        R"({"version":2,"images":[],"groups":{},"names":{},"selected":5})",
    };
    for (const char* json : broken)
        EXPECT_THROW(sessionFileFromJson(parsed(json)), ArchiveError) << json;
}

} // namespace
} // namespace tapegrove

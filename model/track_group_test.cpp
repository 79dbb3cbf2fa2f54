#include "model/track_group.h"

#include "base/errors.h"
#include "testing/qt_printers.h"

#include <QJsonArray>
#include <QJsonDocument>

#include <gtest/gtest.h>

namespace tapegrove {
namespace {

TrackGroup sample()
{
    return TrackGroup{QStringLiteral("1-1,2-1"),
                      QStringLiteral("Bateria"),
                      {QStringLiteral("1-1"), QStringLiteral("2-1")},
                      -12,
                      3,
                      {QStringLiteral("2-1")},
                      true};
}

TEST(TrackGroupJson, RoundTripsAllSevenKeys)
{
    const QJsonObject object = toJson(sample());
    EXPECT_EQ(object.keys(), (QStringList{QStringLiteral("colorIndex"), QStringLiteral("copiedTrackIDs"),
                                          QStringLiteral("edited"), QStringLiteral("id"), QStringLiteral("name"),
                                          QStringLiteral("simultaneousPasses"), QStringLiteral("trackIDs")}));
    const QJsonDocument reparsed = QJsonDocument::fromJson(QJsonDocument(object).toJson());
    EXPECT_EQ(trackGroupFromJson(reparsed.object()), sample());
}

TEST(TrackGroupJson, EveryKeyIsRequiredWithItsType)
{
    const QJsonObject complete = toJson(sample());
    for (const QString& key : complete.keys()) {
        QJsonObject missing = complete;
        missing.remove(key);
        EXPECT_THROW(trackGroupFromJson(missing), ArchiveError) << key.toStdString();
    }
    const std::pair<const char*, QJsonValue> wrongTypes[] = {
        {"edited", QJsonValue(1)},
        {"colorIndex", QJsonValue(1.5)},
        {"trackIDs", QJsonArray{1, 2}},
        {"name", QJsonValue(true)},
    };
    for (const auto& [key, value] : wrongTypes) {
        QJsonObject wrong = complete;
        wrong.insert(QLatin1String(key), value);
        EXPECT_THROW(trackGroupFromJson(wrong), ArchiveError) << key;
    }
}

} // namespace
} // namespace tapegrove

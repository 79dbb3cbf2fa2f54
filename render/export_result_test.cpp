#include "render/export_result.h"

#include "base/errors.h"

#include <QJsonArray>

#include <gtest/gtest.h>

namespace tapegrove {
namespace {

ProjectMetadata sampleMetadata()
{
    ProjectMetadata metadata;
    metadata.songHeaderHex = QStringLiteral("44 45");
    metadata.tempoCandidates.push_back(TempoCandidate{1, 0, 0, 1200, 0, 19, 0});
    metadata.notes << QStringLiteral("nota");
    return metadata;
}

TEST(ExportResultTest, JsonRoundTripsWithFieldNamesAsKeys)
{
    const AudioTrack track{3, 12, {AudioEvent{0, 100, 5, QStringLiteral("TAKE0001")}}, QStringLiteral("Baixo")};
    const ExportResult mono{QStringLiteral("Demo"),
                            QStringLiteral("MT1"),
                            44100,
                            16,
                            QStringLiteral("/imagens/CD.ibq"),
                            QStringLiteral("ab12"),
                            track,
                            48000,
                            96000,
                            {QStringLiteral("um"), QStringLiteral("dois")},
                            sampleMetadata()};
    const QJsonObject json = toJson(mono);
    EXPECT_EQ(json.keys(), (QStringList{"bitDepth", "metadata", "mode", "project", "sampleRate", "samples", "source",
                                        "sourceSHA256", "timelineOrigin", "track", "warnings"}));
    EXPECT_EQ(json.value(QStringLiteral("track")).toObject(), toJson(track));
    EXPECT_EQ(json.value(QStringLiteral("warnings")).toArray().size(), 2);
    EXPECT_EQ(exportResultFromJson(json), mono);

    const PairExportResult pair{QStringLiteral("Demo"),
                                QStringLiteral("MTP"),
                                48000,
                                24,
                                QStringLiteral("/x"),
                                QStringLiteral("cd"),
                                track,
                                AudioTrack{4, 12, {}, std::nullopt},
                                0,
                                10,
                                {},
                                ProjectMetadata{}};
    const QJsonObject pairJson = toJson(pair);
    EXPECT_TRUE(pairJson.contains(QStringLiteral("left")) && pairJson.contains(QStringLiteral("right")));
    EXPECT_FALSE(pairJson.contains(QStringLiteral("track")));
    EXPECT_EQ(pairExportResultFromJson(pairJson), pair);

    // Every key is required.
    for (const QString& key : json.keys()) {
        QJsonObject missing = json;
        missing.remove(key);
        EXPECT_THROW(exportResultFromJson(missing), ArchiveError) << key.toStdString();
    }
    QJsonObject badWarning = json;
    badWarning.insert(QStringLiteral("warnings"), QJsonArray{1});
    EXPECT_THROW(exportResultFromJson(badWarning), ArchiveError);
}

} // namespace
} // namespace tapegrove

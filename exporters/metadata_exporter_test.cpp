#include "exporters/metadata_exporter.h"

#include "base/errors.h"
#include "testing/file_fixtures.h"
#include "testing/outside_program.h"
#include "testing/synthetic_song.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QRegularExpression>
#include <QTemporaryDir>

namespace tapegrove {
namespace {

using testkit::folderEntries;
using testkit::readAll;
using testkit::runProgram;

QString jq(const QString& filter, const QString& file)
{
    const auto run = runProgram(QStringLiteral("jq"), {QStringLiteral("-r"), filter, file});
    EXPECT_EQ(run.status, 0) << run.err.toStdString();
    return QString::fromUtf8(run.out).trimmed();
}

testkit::SyntheticSong songWithTempo()
{
    testkit::TempoEntry second;
    second.rawMeasure = 4;
    second.rawPosition = 100;
    second.bpmTenths = 925;
    second.beatCode = 26; // 3/8
    return testkit::SongBuilder(0)
        .name(QStringLiteral("SONG 01"))
        .tempo(testkit::TempoEntry{})
        .tempo(second)
        .take(1, testkit::randomTakePayload(1, 3))
        .event({1, 1, 0, 100, 0, 1})
        .event({2, 3, 10, 50, 0, 1})
        .build();
}

TEST(MetadataExporter, WritesEveryFileThatOutsideReadersAccept)
{
    const testkit::SyntheticSong song = songWithTempo();
    const ArchiveImage& image = *song.image;
    const MusicProject& project = song.project;
    ASSERT_FALSE(project.metadata.records.empty());
    QTemporaryDir dir;
    const QString folder = dir.filePath(QStringLiteral("info"));
    MetadataExporter::save(image, project, folder);

    QStringList expected = {QStringLiteral("Eventos.json"), QStringLiteral("Metadados.json"),
                            QStringLiteral("Origem.json"), QStringLiteral("Tempo_PROVISORIO.csv")};
    for (const ArchiveRecord& record : project.metadata.records)
        expected.append(MetadataExporter::recordFileName(record));
    expected.sort();
    EXPECT_EQ(folderEntries(folder), expected);

    const QString origin = folder + QStringLiteral("/Origem.json");
    EXPECT_EQ(jq(QStringLiteral("keys_unsorted | join(\",\")"), origin),
              QStringLiteral("grid,records,source,sourceSHA256,warning"));
    EXPECT_EQ(jq(QStringLiteral(".source"), origin), image.url());
    EXPECT_EQ(jq(QStringLiteral(".sourceSHA256"), origin), image.digest());
    EXPECT_EQ(jq(QStringLiteral(".warning"), origin), image.warning());
    EXPECT_EQ(jq(QStringLiteral(".grid"), origin), QStringLiteral("No automatic offset or tempo correction applied"));
    EXPECT_EQ(jq(QStringLiteral(".records | length"), origin), QString::number(project.metadata.records.size()));

    // Each copy is byte-exact, and its digest, size and offset are stated right.
    for (std::size_t i = 0; i < project.metadata.records.size(); ++i) {
        const ArchiveRecord& record = project.metadata.records[i];
        const QString at = QStringLiteral(".records[") + QString::number(i) + QStringLiteral("].");
        const QString file = jq(at + QStringLiteral("file"), origin);
        EXPECT_EQ(file, MetadataExporter::recordFileName(record));
        const QString path = folder + QLatin1Char('/') + file;
        EXPECT_EQ(readAll(path), ArchiveImage::readRecord(record, image.data()).toByteArray());
        const auto sum = runProgram(QStringLiteral("sha256sum"), {path});
        EXPECT_EQ(QString::fromLatin1(sum.out.left(64)), jq(at + QStringLiteral("sha256"), origin));
        EXPECT_EQ(jq(at + QStringLiteral("bytes"), origin), QString::number(record.size));
        EXPECT_EQ(jq(at + QStringLiteral("sourceOffset"), origin), QString::number(record.payload));
        EXPECT_EQ(jq(at + QStringLiteral("bytes | type"), origin), QStringLiteral("string"));
    }

    const QString events = folder + QStringLiteral("/Eventos.json");
    EXPECT_EQ(jq(QStringLiteral("[.[] | \"\\(.track)-\\(.vtrack):\\(.events | length)\"] | join(\" \")"), events),
              QStringLiteral("1-1:1 2-3:1"));
    EXPECT_EQ(jq(QStringLiteral(".[0].events[0] | keys | join(\",\")"), events),
              QStringLiteral("end,offset,start,take"));
    const QString metadata = folder + QStringLiteral("/Metadados.json");
    EXPECT_EQ(jq(QStringLiteral(".tempoCandidates | map(.bpmTenths) | join(\",\")"), metadata),
              QStringLiteral("1200,925"));

    EXPECT_EQ(readAll(folder + QStringLiteral("/Tempo_PROVISORIO.csv")),
              QByteArray("entry,measure_candidate,bpm_candidate,numerator_candidate,denominator_candidate,raw_position,"
                         "raw_fraction,raw_beat_code\n"
                         "1,1,120.0,4,4,0,0,19\n"
                         "2,5,92.5,3,8,100,0,26\n"));
}

TEST(MetadataExporter, EmptyTablesStillGiveTheHeaderAndAnEmptyRecordList)
{
    testkit::SyntheticSong song = testkit::SongBuilder(0).take(1, testkit::randomTakePayload(1, 3)).build();
    song.project.metadata.records.clear();
    song.project.metadata.tempoCandidates.clear();
    QTemporaryDir dir;
    const QString folder = dir.filePath(QStringLiteral("info"));
    MetadataExporter::save(*song.image, song.project, folder);
    EXPECT_EQ(jq(QStringLiteral(".records | length"), folder + QStringLiteral("/Origem.json")), QStringLiteral("0"));
    EXPECT_EQ(readAll(folder + QStringLiteral("/Tempo_PROVISORIO.csv")).count('\n'), 1);
}

TEST(MetadataExporter, FailuresStopAtTheFirstErrorAndKeepWhatWasWritten)
{
    const testkit::SyntheticSong song = songWithTempo();
    QTemporaryDir dir;
    const QString existing = dir.filePath(QStringLiteral("existing"));
    QDir().mkdir(existing);
    try {
        MetadataExporter::save(*song.image, song.project, existing);
        ADD_FAILURE();
    } catch (const ArchiveError& error) {
        EXPECT_EQ(error.message(), QStringLiteral("A pasta de metadados já existe."));
    }
    EXPECT_TRUE(folderEntries(existing).isEmpty());

    EXPECT_THROW(MetadataExporter::save(*song.image, song.project, dir.filePath(QStringLiteral("no/parent"))),
                 ArchiveError);

    MusicProject broken = song.project;
    ArchiveRecord past = broken.metadata.records.front();
    past.name = QStringLiteral("SYSTEM");
    past.payload = song.image->data().size() - 10;
    past.size = 100;
    broken.metadata.records.insert(broken.metadata.records.begin() + 1, past);
    const QString folder = dir.filePath(QStringLiteral("broken"));
    try {
        MetadataExporter::save(*song.image, broken, folder);
        ADD_FAILURE();
    } catch (const ArchiveError& error) {
        EXPECT_EQ(error.message(), QStringLiteral("Registro truncado: SYSTEM."));
    }
    EXPECT_EQ(folderEntries(folder), (QStringList{MetadataExporter::recordFileName(broken.metadata.records.front()),
                                                  QStringLiteral("Eventos.json"), QStringLiteral("Metadados.json")}));
}

TEST(MetadataExporter, NamesOfRecordFilesAndFolders)
{
    const std::tuple<std::int64_t, QString, QString> records[] = {
        {1146880, QStringLiteral("TAKE0001"), QStringLiteral("001146880_TAKE0001.VR6")},
        {0, QStringLiteral("SONG"), QStringLiteral("000000000_SONG.VR6")},
        {1234567890, QStringLiteral("A/B:*"), QStringLiteral("1234567890_A_B__.VR6")},
        {32768, QString(), QStringLiteral("000032768_Projeto.VR6")},
    };
    for (const auto& [header, name, file] : records)
        EXPECT_EQ(MetadataExporter::recordFileName(ArchiveRecord{name, header, header + 32768, 0}), file);

    const QRegularExpression pattern(QStringLiteral("^(.*)_Metadados_[0-9A-F]{8}$"));
    QString tall; // 80 letters of four UTF-8 bytes each: 320 bytes
    for (int i = 0; i < 80; ++i)
        tall += QString::fromUcs4(U"\U0001D49C", 1);
    const std::pair<QString, QString> folders[] = {
        {QStringLiteral("SONG 01"), QStringLiteral("SONG 01")},
        {QString(), QStringLiteral("Projeto")},
        {QStringLiteral("a/b"), QStringLiteral("a_b")},
        {tall, tall.left(2 * 59)}, // 59 letters fit in 255 bytes beside the 19 of the suffix
    };
    for (const auto& [song, stem] : folders) {
        const QString name = MetadataExporter::folderName(song);
        const auto match = pattern.match(name);
        ASSERT_TRUE(match.hasMatch()) << name.toStdString();
        EXPECT_EQ(match.captured(1), stem);
        EXPECT_LE(name.toUtf8().size(), 255);
    }
    EXPECT_NE(MetadataExporter::folderName(QStringLiteral("x")), MetadataExporter::folderName(QStringLiteral("x")));
}

} // namespace
} // namespace tapegrove

#include "archive/project_metadata.h"

#include "archive/archive_image.h"
#include "base/errors.h"
#include "testing/backup_builder.h"
#include "testing/qt_printers.h"
#include "testing/record_builders.h"

#include <QJsonArray>

#include <gtest/gtest.h>

namespace tapegrove {
namespace {

using testkit::BackupBuilder;
using testkit::SystemRecord;
using testkit::TempoEntry;

const QString kFixedNotes[] = {
    QStringLiteral("BPM, compasso e número de entradas são interpretações empíricas; sem confirmação no aparelho."),
    QStringLiteral("Sync Offset, MTC, datas e origem do compasso 1 ainda não interpretados. "
                   "Nenhum ajuste de áudio é aplicado."),
};
const QString kCountNote = QStringLiteral("Contagem SYSTEM desconhecida; tabela não interpretada.");
const QString kProfileNote = QStringLiteral("Tabela SYSTEM fora do perfil observado; interpretação descartada.");
const QString kOrderNote = QStringLiteral("Ordem da tabela SYSTEM inconsistente; interpretação descartada.");

QString hypothesis(int compatible, int pairs)
{
    return QStringLiteral(
               "Hipótese de posição em blocos de 16 amostras: %1/%2 intervalos compatíveis com "
               "duração por compasso arredondada para cima. Não constitui prova do Sync Offset.")
        .arg(compatible)
        .arg(pairs);
}

QStringList notesWith(const QStringList& extra)
{
    return QStringList{kFixedNotes[0], kFixedNotes[1]} + extra;
}

// The metadata of an image's whole directory, as song assembly hands a range in.
ProjectMetadata metadataOf(const QByteArray& image, int sampleRate = 48000, const QByteArray& song = {})
{
    return ProjectMetadata::read(ArchiveImage::recordHeaders(image), song, image, sampleRate);
}

ProjectMetadata tableOf(const SystemRecord& system, int sampleRate = 48000)
{
    return metadataOf(BackupBuilder().record("SYSTEM", system.bytes()).bytes(), sampleRate);
}

TEST(ProjectMetadata, NothingToReadLeavesTheFixedNotes)
{
    const QByteArray song("\x0a\xff\x00", 3);
    const ProjectMetadata m = ProjectMetadata::read({}, song, QByteArray(), 48000);
    EXPECT_EQ(m.interpretation, QStringLiteral("PRELIMINARY — raw bytes retained; no automatic grid alignment"));
    EXPECT_EQ(m.songHeaderHex, QStringLiteral("0a ff 00"));
    EXPECT_EQ(m.notes, notesWith({}));
    EXPECT_FALSE(m.comment);
    EXPECT_FALSE(m.systemPrefixHex);
    EXPECT_FALSE(m.tempoCountByte);
    EXPECT_TRUE(m.tempoCandidates.empty());
    EXPECT_TRUE(m.records.empty());
    EXPECT_EQ(ProjectMetadata::hex({}), QString());
}

TEST(ProjectMetadata, RecordsAreKeptAndTheFirstSystemAndCommentAreRead)
{
    const QByteArray image = BackupBuilder()
                                 .record("SYSTEM", SystemRecord{{TempoEntry{}}, {}, QByteArray("\x01\x02", 2)}.bytes())
                                 .record("COMMENT", QByteArray("  take 3 ruim\r\n"))
                                 .record("SYSTEM", SystemRecord{{TempoEntry{0, 0, 900}}}.bytes())
                                 .record("COMMENT", QByteArray("outro"))
                                 .bytes();
    const ProjectMetadata m = metadataOf(image);
    EXPECT_EQ(m.records, ArchiveImage::recordHeaders(image));
    EXPECT_EQ(m.comment, QStringLiteral("take 3 ruim"));
    EXPECT_EQ(m.systemPrefixHex, QStringLiteral("01 02") + QStringLiteral(" 00").repeated(42));
    ASSERT_EQ(m.tempoCandidates.size(), 1u);
    EXPECT_EQ(m.tempoCandidates[0].bpmTenths, 1200);
}

TEST(ProjectMetadata, CommentThatCannotBeReadIsAbsent)
{
    const QByteArray notAscii = BackupBuilder().record("COMMENT", QByteArray("caf\xe9")).bytes();
    EXPECT_FALSE(metadataOf(notAscii).comment);
    const QByteArray cut = BackupBuilder().record("COMMENT", QByteArray(100, 'a')).bytes().left(32768 + 50);
    EXPECT_FALSE(metadataOf(cut).comment);
    const QByteArray empty = BackupBuilder().record("COMMENT", QByteArray("\r\n")).bytes();
    EXPECT_EQ(metadataOf(empty).comment, QString());
}

TEST(ProjectMetadata, SystemRecordOfAnotherSizeKeepsOnlyItsPrefix)
{
    for (int size : {861, 863, 10}) {
        const QByteArray system = SystemRecord{{TempoEntry{}}}.bytes().leftJustified(size, '\0', true);
        const ProjectMetadata m = metadataOf(BackupBuilder().record("SYSTEM", system).bytes());
        EXPECT_EQ(m.systemPrefixHex, ProjectMetadata::hex(system.left(44))) << size;
        EXPECT_FALSE(m.tempoCountByte) << size;
        EXPECT_TRUE(m.tempoCandidates.empty()) << size;
        EXPECT_EQ(m.notes, notesWith({})) << size;
    }
    const QByteArray cut = BackupBuilder().record("SYSTEM", SystemRecord{}.bytes()).bytes().left(32768 + 500);
    EXPECT_FALSE(metadataOf(cut).systemPrefixHex);
}

TEST(ProjectMetadata, OneEntryIsOneCandidate)
{
    const ProjectMetadata m = tableOf(SystemRecord{{TempoEntry{7, 9, 1200, 0, 19, 3}}});
    EXPECT_EQ(m.tempoCountByte, 1);
    ASSERT_EQ(m.tempoCandidates.size(), 1u);
    const TempoCandidate& c = m.tempoCandidates[0];
    EXPECT_EQ(c, (TempoCandidate{1, 7, 9, 1200, 0, 19, 3}));
    EXPECT_EQ(c.bpm(), 120.0);
    EXPECT_EQ(c.measure(), 1);
    EXPECT_EQ(c.numerator(), 4);
    EXPECT_EQ(c.denominator(), 4);
    EXPECT_EQ(m.notes, notesWith({}));
}

TEST(ProjectMetadata, TableRefusals)
{
    auto entry = [](std::uint16_t bpmTenths, std::uint16_t measure, std::uint32_t position = 0,
                    std::uint16_t beatCode = 19) { return TempoEntry{position, 0, bpmTenths, measure, beatCode, 0}; };
    struct Case {
        const char* what;
        SystemRecord system;
        std::size_t candidates;
        QStringList extraNotes;
    };
    const Case cases[] = {
        {"count 0", {{entry(1200, 0)}, 0}, 0, {kCountNote}},
        {"count 51", {{entry(1200, 0)}, 51}, 0, {kCountNote}},
        {"tempo 24.9", {{entry(1200, 0), entry(249, 1, 100)}}, 0, {kProfileNote, kOrderNote}},
        {"tempo 250.1", {{entry(2501, 0)}}, 0, {kProfileNote, kOrderNote}},
        {"bar 999", {{entry(1200, 0), entry(1200, 999, 100)}}, 0, {kProfileNote, kOrderNote}},
        {"beat code 32", {{entry(1200, 0, 0, 32)}}, 0, {kProfileNote, kOrderNote}},
        {"tempo limits", {{entry(250, 0), entry(2500, 998, 100, 31)}}, 2, {hypothesis(0, 1)}},
        {"first bar not 1", {{entry(1200, 1)}}, 0, {kOrderNote}},
        {"equal bars", {{entry(1200, 0), entry(1200, 0, 100)}}, 0, {kOrderNote}},
        {"position going back", {{entry(1200, 0, 100), entry(1200, 1, 99)}}, 0, {kOrderNote}},
        {"equal positions", {{entry(1200, 0, 100), entry(1200, 1, 100)}}, 2, {hypothesis(0, 1)}},
    };
    for (const Case& c : cases) {
        const ProjectMetadata m = tableOf(c.system);
        EXPECT_EQ(m.tempoCandidates.size(), c.candidates) << c.what;
        EXPECT_EQ(m.notes, notesWith(c.extraNotes)) << c.what;
        EXPECT_EQ(m.tempoCountByte, c.system.count.value_or(c.system.entries.size())) << c.what;
    }
}

TEST(ProjectMetadata, GridHypothesis)
{
    // One bar of 4/4 at 120 BPM and 48 kHz is 6000 blocks of 16 samples; at
    // 130 BPM and 44.1 kHz it is 5088.46..., rounded up to 5089.
    struct Case {
        int rate;
        std::uint16_t bpmTenths;
        std::vector<std::uint32_t> positions;
        QString note;
    };
    const Case cases[] = {
        {48000, 1200, {0, 6000}, hypothesis(1, 1)},
        {48000, 1200, {0, 6001}, hypothesis(1, 1)},
        {48000, 1200, {0, 5999}, hypothesis(1, 1)},
        {48000, 1200, {0, 6002}, hypothesis(0, 1)},
        {44100, 1300, {0, 5089, 10178}, hypothesis(2, 2)},
        {44100, 1300, {0, 5087, 10176}, hypothesis(1, 2)},
        {32000, 1200, {0, 4000, 8000, 12001}, hypothesis(3, 3)},
    };
    for (const Case& c : cases) {
        SystemRecord system;
        for (std::size_t i = 0; i < c.positions.size(); ++i)
            system.entries.push_back(TempoEntry{c.positions[i], 0, c.bpmTenths, static_cast<std::uint16_t>(i), 19, 0});
        const ProjectMetadata m = tableOf(system, c.rate);
        EXPECT_EQ(m.tempoCandidates.size(), c.positions.size());
        EXPECT_EQ(m.notes, notesWith({c.note})) << c.rate << " " << c.positions.back();
    }

    // Each pair uses the meter and tempo of its earlier entry: a 3/4 bar at
    // 120 BPM is 4500 blocks, a 6/8 bar at 60 BPM is 9000.
    SystemRecord changes{{{0, 0, 1200, 0, 18, 0}, {4500, 0, 600, 1, 29, 0}, {13000, 0, 1200, 2, 19, 0}}};
    EXPECT_EQ(tableOf(changes).notes, notesWith({hypothesis(1, 2)}));
    ASSERT_EQ(tableOf(changes).tempoCandidates.size(), 3u);
    EXPECT_EQ(tableOf(changes).tempoCandidates[2].index, 3);
}

TEST(TempoCandidate, Meters)
{
    struct Case {
        int beatCode;
        int numerator;
        std::int64_t denominator;
    };
    const Case cases[] = {
        {0, 1, 1},
        {3, 4, 1},
        {19, 4, 4},
        {10, 3, 2},
        {29, 6, 8},
        {31, 8, 8},
        {-1, 8, 0},
        {-8, 1, 0},
        {62 << 3, 1, std::int64_t{1} << 62},
        {63 << 3, 1, INT64_MIN},
        {64 << 3, 1, 0},
    };
    for (const Case& c : cases) {
        TempoCandidate t;
        t.beatCode = c.beatCode;
        EXPECT_EQ(t.numerator(), c.numerator) << c.beatCode;
        EXPECT_EQ(t.denominator(), c.denominator) << c.beatCode;
    }
    TempoCandidate wide{1, 0, 0, 1305, INT32_MAX, 0, 0};
    EXPECT_EQ(wide.bpm(), 130.5);
    EXPECT_EQ(wide.measure(), std::int64_t{INT32_MAX} + 1);
}

TEST(ProjectMetadata, JsonRoundTrip)
{
    ProjectMetadata full =
        tableOf(SystemRecord{{TempoEntry{0, 5, 1200, 0, 19, 0}, TempoEntry{6000, 0, 900, 1, 19, 2}}});
    full.comment = QStringLiteral("Olá");
    full.songHeaderHex = QStringLiteral("00 01");
    const QJsonObject json = toJson(full);
    EXPECT_EQ(json.keys(), (QStringList{"comment", "interpretation", "notes", "records", "songHeaderHex",
                                        "systemPrefixHex", "tempoCandidates", "tempoCountByte"}));
    EXPECT_EQ(json.value("tempoCountByte").toInt(), 2);
    const QJsonObject candidate = json.value("tempoCandidates").toArray().at(1).toObject();
    EXPECT_EQ(candidate.keys(),
              (QStringList{"beatCode", "bpmTenths", "index", "rawFraction", "rawMeasure", "rawPosition", "reserved"}));
    EXPECT_EQ(candidate.value("rawPosition").toInt(), 6000);
    EXPECT_EQ(projectMetadataFromJson(json), full);

    const ProjectMetadata bare = ProjectMetadata::read({}, {}, {}, 48000);
    const QJsonObject bareJson = toJson(bare);
    EXPECT_EQ(bareJson.keys(), (QStringList{"interpretation", "notes", "records", "songHeaderHex", "tempoCandidates"}));
    EXPECT_EQ(projectMetadataFromJson(bareJson), bare);
}

TEST(ProjectMetadata, JsonReadingIsStrict)
{
    const QJsonObject json = toJson(tableOf(SystemRecord{{TempoEntry{}}}));
    for (const char* key : {"interpretation", "songHeaderHex", "tempoCandidates", "records", "notes"}) {
        QJsonObject missing = json;
        missing.remove(QLatin1String(key));
        EXPECT_THROW(projectMetadataFromJson(missing), ArchiveError) << key;
    }
    QJsonObject badNote = json;
    badNote.insert("notes", QJsonArray{1});
    EXPECT_THROW(projectMetadataFromJson(badNote), ArchiveError);
    QJsonObject badCount = json;
    badCount.insert("tempoCountByte", "2");
    EXPECT_THROW(projectMetadataFromJson(badCount), ArchiveError);

    QJsonObject candidate = toJson(TempoCandidate{1, 0, 0, 1200, 0, 19, 0});
    candidate.remove("reserved");
    EXPECT_THROW(tempoCandidateFromJson(candidate), ArchiveError);
    candidate.insert("reserved", 1.5);
    EXPECT_THROW(tempoCandidateFromJson(candidate), ArchiveError);
}

} // namespace
} // namespace tapegrove

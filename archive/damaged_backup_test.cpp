#include "archive/archive_image.h"
#include "archive/damage_ranges.h"
#include "archive/disc_image.h"
#include "archive/scene_reader.h"

#include "testing/backup_builder.h"
#include "testing/damaged_backups.h"
#include "testing/error_text.h"
#include "testing/image_files.h"
#include "testing/qt_printers.h"
#include "testing/record_builders.h"
#include "testing/non_regular_files.h"

#include <QDir>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <chrono>
#include <future>

namespace tapegrove {
namespace {

using testkit::ImageKind;

QStringList damageIssues(const MusicProject& song)
{
    return song.issues.filter(QStringLiteral("setor ilegível"));
}

QStringList namesOf(const ArchiveImage& image)
{
    QStringList names;
    for (const MusicProject& song : image.projects())
        names << song.name;
    return names;
}

// One sector zeroed and listed at the start of each kind of record of the
// middle song of three, on both kinds of image that carry a map. The other two
// songs always load whole; the damaged one loads with its issues naming what
// may be wrong, or is left out with a line saying why.
TEST(DamagedBackups, AnUnreadableSectorAtTheStartOfEachRecordKind)
{
    const QString song =
        QStringLiteral("Registro SONG em setor ilegível: taxa, modo e nome do projeto podem estar errados.");
    const QString system =
        QStringLiteral("Registro SYSTEM em setor ilegível: o andamento e a tabela de tempo podem estar errados.");
    const QString mixer = QStringLiteral("Registro MIXER em setor ilegível: as cenas do mixer podem estar erradas.");
    const QString lostHeader = QStringLiteral(
        "Cabeçalho de registro em setor ilegível no byte %1: um registro (talvez um projeto inteiro) pode ter se "
        "perdido.");
    const testkit::ThreeSongBackup layout = testkit::threeSongBackup();
    const auto headerOf = [&](const char* record) { return layout.songs[1].at(QLatin1String(record)).header; };
    const struct {
        const char* record; // the middle song's record whose first sector is lost; "" for none
        bool header;        // the sector lost is the first of its header block, not of its contents
        QStringList loaded;
        QStringList middleIssues; // the damage issues of the middle song, when it loads
        int middleRate;
        QStringList skipped;
    } cases[] = {
        {"", false, {"UM", "DOIS", "TRES"}, {}, 44100, {}},
        // Read from zeros: a 48 kHz song with no name, and said so.
        {"SONG", false, {"UM", "", "TRES"}, {song}, 48000, {}},
        {"SYSTEM", false, {"UM", "DOIS", "TRES"}, {system}, 44100, {}},
        {"EVENTLST",
         false,
         {"UM", "TRES"},
         {},
         0,
         {"Projeto DOIS (registro 6) deixado de fora: EVENTLST não reconhecido. "
          "O registro EVENTLST está em setor ilegível."}},
        {"MIXER", false, {"UM", "DOIS", "TRES"}, {mixer}, 44100, {}},
        // A lost SONG header takes its song out of the directory; the song
        // before it keeps its own records and loads.
        {"SONG", true, {"UM", "TRES"}, {}, 0, {lostHeader.arg(headerOf("SONG"))}},
        {"EVENTLST",
         true,
         {"UM", "TRES"},
         {},
         0,
         {lostHeader.arg(headerOf("EVENTLST")),
          "Projeto DOIS (registro 6) deixado de fora: EVENTLST ausente ou ambíguo em DOIS."}},
        {"SYSTEM", true, {"UM", "DOIS", "TRES"}, {}, 44100, {lostHeader.arg(headerOf("SYSTEM"))}},
    };
    for (const ImageKind kind : {ImageKind::IsoBuster, ImageKind::Vsimg}) {
        for (const auto& c : cases) {
            SCOPED_TRACE(std::string(c.record) + (c.header ? " header" : "")
                         + (kind == ImageKind::Vsimg ? " vsimg" : " ibq"));
            testkit::ThreeSongBackup backup = testkit::threeSongBackup();
            std::vector<std::int64_t> bad;
            if (*c.record) {
                const ArchiveRecord& record = backup.songs[1].at(QLatin1String(c.record));
                bad.push_back(testkit::zeroSector(backup.bytes, c.header ? record.header : record.payload));
            }
            QTemporaryDir dir;
            const QString path = testkit::writeImage(dir.path(), backup.bytes, {.kind = kind, .bad = bad});

            const ImageRef image = ArchiveImage::open(path);
            EXPECT_EQ(namesOf(*image), c.loaded);
            EXPECT_EQ(image->skippedSongs(), c.skipped);
            for (const MusicProject& song : image->projects()) {
                if (song.name == QLatin1String("UM") || song.name == QLatin1String("TRES")) {
                    EXPECT_EQ(damageIssues(song), QStringList()) << song.name.toStdString();
                    EXPECT_EQ(song.sampleRate, 44100);
                    EXPECT_EQ(song.tracks.size(), 1u);
                    EXPECT_EQ(song.metadata.tempoCandidates.size(), 1u);
                    EXPECT_EQ(SceneReader::linkedPairs(*image, song), std::set<int>{1});
                }
            }
            if (c.loaded.size() == 3) {
                const MusicProject& middle = image->projects()[1];
                EXPECT_EQ(damageIssues(middle), c.middleIssues);
                EXPECT_EQ(middle.sampleRate, c.middleRate);
            }
        }
    }
}

// The map's partners: a missing, broken, enormous or FIFO .vsmap leaves the
// image without a map, and its note says the integrity was not verified
// instead of promising that no sector was bad.
TEST(DamagedBackups, AnImageWithoutAUsableMapIsNotVerified)
{
    const QString notVerified =
        QStringLiteral("CD lido pelo app sem mapa de setores utilizável: integridade não verificada.");
    const QByteArray backup = testkit::threeSongBackup().bytes;
    const struct {
        const char* what;
        std::function<void(const QString& map)> plant;
    } cases[] = {
        {"missing map", [](const QString& map) { QFile::remove(map); }},
        {"map with one bad element", [](const QString& map) { testkit::writeFile(map, "{\"bad\": [3, \"x\"]}"); }},
        {"enormous map", [](const QString& map) { testkit::makeSparseFile(map, std::int64_t{8} << 30); }},
        {"FIFO map",
         [](const QString& map) {
             QFile::remove(map);
             testkit::makeFifo(map);
         }},
        {"socket map",
         [](const QString& map) {
             QFile::remove(map);
             testkit::makeSocketNode(map);
         }},
    };
    for (const auto& c : cases) {
        QTemporaryDir dir;
        const QString path = testkit::writeImage(dir.path(), backup, {.kind = ImageKind::Vsimg, .bad = {40}});
        c.plant(dir.filePath(QStringLiteral("CD.vsmap")));
        auto loading = std::async(std::launch::async, [&] { return ArchiveImage::open(path); });
        ASSERT_EQ(loading.wait_for(std::chrono::seconds(20)), std::future_status::ready) << c.what;
        const ImageRef image = loading.get();
        EXPECT_FALSE(image->sectorMapFound()) << c.what;
        EXPECT_EQ(image->warning(), notVerified) << c.what;
        EXPECT_EQ(image->projects().size(), 3u) << c.what;
    }
}

// Partners that are no regular files are refused at once, and a description
// far larger than its bitmap needs is read only as far as needed.
TEST(DamagedBackups, PartnerFilesThatAreNoRegularFiles)
{
    const QByteArray backup = testkit::threeSongBackup().bytes;
    QTemporaryDir dir;
    const QString ibq = testkit::writeImage(dir.filePath(QStringLiteral("fifo")), backup, {});
    QFile::remove(ibq);
    testkit::makeFifo(ibq);
    auto loading = std::async(std::launch::async, [&] {
        return testkit::errorOf([&] {
            ArchiveImage::loadVolume(QDir(dir.filePath(QStringLiteral("fifo"))).filePath(QStringLiteral("CD.ibp")));
        });
    });
    ASSERT_EQ(loading.wait_for(std::chrono::seconds(20)), std::future_status::ready);
    EXPECT_EQ(loading.get(), QStringLiteral("CD.ibq: não é um arquivo comum."));

    // 8 GiB of description, its bitmap marking sector 40: read in a blink.
    const QString big = testkit::writeImage(dir.filePath(QStringLiteral("big")), backup, {.bad = {40}});
    const QString ibp = QDir(dir.filePath(QStringLiteral("big"))).filePath(QStringLiteral("CD.ibp"));
    QFile description(ibp);
    ASSERT_TRUE(description.resize(std::int64_t{8} << 30));
    const std::int64_t growth = testkit::peakMemoryGrowth([&] {
        if (ArchiveImage::loadVolume(big).bad != std::vector<std::int64_t>{40})
            throw std::runtime_error("wrong map");
    });
    EXPECT_GE(growth, 0);
    EXPECT_LT(growth, (std::int64_t{64} << 20) + testkit::kSanitizerMemorySlack);
}

// A crafted description whose sector count and bitmap would list hundreds of
// millions of sectors is refused by its geometry before the bitmap is expanded.
TEST(DamagedBackups, AnIsoBusterBitmapIsCheckedAgainstTheGeometryFirst)
{
    const QByteArray backup = testkit::threeSongBackup().bytes;
    QTemporaryDir dir;
    const QString ibq = testkit::writeImage(dir.path(), backup, {});
    QByteArray ibp = testkit::isoBusterDescription(8, {}).left(419);
    // n at offset 12 of the geometry block, stored XOR-ed with 0x14.
    for (int i = 0; i < 4; ++i)
        ibp[96 + 12 + i] = static_cast<char>((i == 0 ? 0xf0 : 0xff) ^ 0x14);
    ibp.append(QByteArray(16 << 20, '\xff')); // 128 M sectors marked bad
    testkit::writeFile(dir.filePath(QStringLiteral("CD.ibp")), ibp);
    QString error;
    const std::int64_t growth = testkit::peakMemoryGrowth([&] {
        error = testkit::errorOf([&] { ArchiveImage::loadVolume(ibq); });
        if (error != QStringLiteral("Geometria IBP/IBQ não suportada ou imagem incompleta."))
            throw std::runtime_error("wrong error");
    });
    EXPECT_GE(growth, 0) << "the crafted description was not refused by its geometry";
    EXPECT_LT(growth, (std::int64_t{64} << 20) + testkit::kSanitizerMemorySlack);
    RecordProperty("peakGrowthMiB", static_cast<int>(growth >> 20));
}

// A 13 MB image whose SONG records each claim the rest of the image, sharing a
// SYSTEM and a COMMENT that claims the rest too: every song loads, and memory
// stays within a small multiple of the image instead of growing with songs x
// image size.
TEST(DamagedBackups, OverlappingSongClaimsNeedNoGigabytes)
{
    const QByteArray bytes = testkit::overlappingSongClaims(13 << 20);
    const std::int64_t growth = testkit::peakMemoryGrowth([&] {
        const ArchiveImage image(testkit::volumeOf(bytes));
        for (const MusicProject& song : image.projects()) {
            if (song.metadata.songHeaderHex.size() > ArchiveImage::kSongHeaderLimit * 3
                || !song.issues.join(QLatin1Char('\n')).contains(QStringLiteral("Registro SONG com tamanho incomum")))
                throw std::runtime_error("SONG header kept whole");
        }
        if (image.projects().size() < 90)
            throw std::runtime_error("songs lost");
    });
    EXPECT_GE(growth, 0) << "assembly failed or kept a SONG header whole";
    // The image itself is 13 MB; the songs' own state a few MB each at most.
    EXPECT_LT(growth, (std::int64_t{400} << 20) + testkit::kSanitizerMemorySlack) << growth / (1 << 20) << " MiB";
    RecordProperty("peakGrowthMiB", static_cast<int>(growth >> 20));

    // What one such song keeps.
    const ArchiveImage image(testkit::volumeOf(bytes));
    ASSERT_FALSE(image.projects().empty());
    const MusicProject& first = image.projects().front();
    EXPECT_EQ(first.metadata.songHeaderHex.size(), ArchiveImage::kSongHeaderLimit * 3 - 1);
    EXPECT_TRUE(
        first.issues.contains(QStringLiteral("Registro SONG com tamanho incomum (")
                              + QString::number(image.data().size() - 5 * ArchiveImage::kBlockSize)
                              + QStringLiteral(" bytes): só os primeiros 32768 bytes guardados nos metadados.")))
        << first.issues.join(QLatin1Char('\n')).toStdString();
}

// Twenty thousand events that all play the same long take, every sector of it
// unreadable: the damage of the V-Track is one stretch, found without piling
// up a copy of every sector's range for every event.
TEST(DamagedBackups, OverlappingEventsOnADamagedTakeStayBounded)
{
    constexpr int kBlocks = 100;
    std::vector<testkit::StoredEvent> events(20000, testkit::StoredEvent{1, 1, 0, kBlocks * 2048, 0, 1});
    const QByteArray bytes = testkit::BackupBuilder()
                                 .record("SONG", testkit::SongRecord{QStringLiteral("LONGA")}.bytes())
                                 .record("EVENTLST", testkit::EventListRecord{events}.bytes())
                                 .record(testkit::takeName(1), testkit::takePayload(kBlocks))
                                 .bytes();
    ArchiveVolume volume = testkit::volumeOf(bytes);
    const std::int64_t takeStart = (bytes.size() - kBlocks * ArchiveImage::kBlockSize) / ArchiveImage::kSectorSize;
    for (std::int64_t s = takeStart; s < bytes.size() / ArchiveImage::kSectorSize; ++s)
        volume.bad.push_back(s);
    const ArchiveImage image(std::move(volume));
    const MusicProject& song = image.projects().front();
    std::vector<DamageRange> damage;
    const std::int64_t growth = testkit::peakMemoryGrowth([&] { damage = image.damage(song, song.tracks.front()); });
    EXPECT_GE(growth, 0);
    EXPECT_LT(growth, (std::int64_t{64} << 20) + testkit::kSanitizerMemorySlack);
    EXPECT_EQ(image.damage(song, song.tracks.front()),
              (std::vector<DamageRange>{{0, std::int64_t{kBlocks} * 2048 * 16}}));
}

} // namespace
} // namespace tapegrove

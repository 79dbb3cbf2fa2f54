#include "archive/archive_image.h"

#include "testing/backup_builder.h"
#include "testing/error_text.h"
#include "testing/qt_printers.h"
#include "testing/record_builders.h"

#include <QCryptographicHash>

#include <gtest/gtest.h>

namespace tapegrove {
namespace {

using testkit::BackupBuilder;
using testkit::errorOf;
using testkit::EventListRecord;
using testkit::MixerRecord;
using testkit::SongRecord;
using testkit::StoredEvent;
using testkit::SystemRecord;
using testkit::takeName;
using testkit::takePayload;
using testkit::TempoEntry;
using testkit::volumeOf;

constexpr std::int64_t kBlock = ArchiveImage::kBlockSize;

QByteArray eventList(std::vector<StoredEvent> events = {})
{
    return EventListRecord{std::move(events)}.bytes();
}

// A song of one SONG and one EVENTLST record.
BackupBuilder& addSong(BackupBuilder& b, const QString& name, std::uint8_t rateCode = 0, std::uint8_t mode = 0)
{
    return b.record("SONG", SongRecord{name, rateCode, mode}.bytes()).record("EVENTLST", eventList());
}

QString assemblyError(const QByteArray& image)
{
    return errorOf([&] { ArchiveImage archive(volumeOf(image)); });
}

std::string text(const QStringList& list)
{
    return list.join(QLatin1Char('\n')).toStdString();
}

TEST(SongAssembly, RefusedImages)
{
    BackupBuilder noSong;
    noSong.record("SYSTEM", SystemRecord{}.bytes()).record("EVENTLST", eventList());
    BackupBuilder badRate;
    addSong(badRate, "RUIM", 3);
    BackupBuilder twoLists;
    addSong(twoLists, "DUAS").record("EVENTLST", eventList());
    BackupBuilder noList;
    noList.record("SONG", SongRecord{"SEM"}.bytes()).record("MIXER", MixerRecord{}.bytes());
    QByteArray wrongName = SongRecord{"X"}.bytes();
    wrongName[8] = '\xe9';
    BackupBuilder cutList;
    cutList.record("SONG", SongRecord{"CORTE"}.bytes()).record("EVENTLST", eventList().left(4000), 4626);
    BackupBuilder badList;
    badList.record("SONG", SongRecord{"LISTA"}.bytes()).record("EVENTLST", eventList() + "x");

    struct Case {
        const char* what;
        QByteArray image;
        const char* message;
    };
    const Case cases[] = {
        {"empty directory", QByteArray(2048, '\0'), "Nenhum projeto reconhecido."},
        {"records without SONG", noSong.bytes(), "Nenhum projeto reconhecido."},
        {"rate code 3", badRate.bytes(), "Taxa desconhecida no projeto RUIM: 3."},
        {"two event lists", twoLists.bytes(), "EVENTLST ausente ou ambíguo em DUAS."},
        {"no event list", noList.bytes(), "EVENTLST ausente ou ambíguo em SEM."},
        {"song header cut by the image", BackupBuilder().record("SONG", QByteArray(20, 'a'), 4000).bytes(),
         "Registro truncado: SONG."},
        {"song header without mode", BackupBuilder().record("SONG", SongRecord{"A"}.bytes().left(19)).bytes(),
         "Metadados truncados em 19."},
        {"song header without name", BackupBuilder().record("SONG", QByteArray(10, 'a')).bytes(), "Nome truncado."},
        {"song name not ASCII", BackupBuilder().record("SONG", wrongName).bytes(),
         "Nome não ASCII; formato não suportado."},
        {"event list cut by the image", cutList.bytes(), "Registro truncado: EVENTLST."},
        {"malformed event list", badList.bytes(), "Tamanho de EVENTLST inconsistente."},
    };
    for (const Case& c : cases)
        EXPECT_EQ(assemblyError(c.image), QString::fromUtf8(c.message)) << c.what;
}

// A song that cannot be assembled is left out with a line naming it and the
// reason; the songs beside it load. Only an image without any song that can
// be assembled fails, with the first song's reason.
TEST(SongAssembly, ADamagedSongDoesNotTakeTheOthersWithIt)
{
    QByteArray wrongName = SongRecord{"X"}.bytes();
    wrongName[8] = '\xe9';
    BackupBuilder badRate;
    addSong(addSong(badRate, "BOA"), "RUIM", 3);
    BackupBuilder noList;
    noList.record("SONG", SongRecord{"SEM"}.bytes()).record("MIXER", MixerRecord{}.bytes());
    addSong(noList, "COM");
    BackupBuilder twoLists;
    addSong(twoLists, "DUAS").record("EVENTLST", eventList());
    addSong(twoLists, "UMA");
    BackupBuilder badName;
    addSong(badName, "ANTES").record("SONG", wrongName).record("EVENTLST", eventList());
    addSong(badName, "DEPOIS");
    BackupBuilder badList;
    addSong(badList, "BOA").record("SONG", SongRecord{"LISTA"}.bytes()).record("EVENTLST", eventList() + "x");

    const struct {
        const char* what;
        QByteArray image;
        QStringList loaded;
        QStringList skipped;
    } cases[] = {
        {"rate code 3 in the second song",
         badRate.bytes(),
         {"BOA"},
         {"Projeto RUIM (registro 2) deixado de fora: Taxa desconhecida no projeto RUIM: 3."}},
        {"no event list in the first song",
         noList.bytes(),
         {"COM"},
         {"Projeto SEM (registro 0) deixado de fora: EVENTLST ausente ou ambíguo em SEM."}},
        {"two event lists in the first song",
         twoLists.bytes(),
         {"UMA"},
         {"Projeto DUAS (registro 0) deixado de fora: EVENTLST ausente ou ambíguo em DUAS."}},
        {"a name that cannot be read",
         badName.bytes(),
         {"ANTES", "DEPOIS"},
         {"Projeto no registro 2 deixado de fora: Nome não ASCII; formato não suportado."}},
        {"malformed event list in the last song",
         badList.bytes(),
         {"BOA"},
         {"Projeto LISTA (registro 2) deixado de fora: Tamanho de EVENTLST inconsistente."}},
    };
    for (const auto& c : cases) {
        const ArchiveImage archive(volumeOf(c.image));
        QStringList loaded;
        for (const MusicProject& song : archive.projects())
            loaded << song.name;
        EXPECT_EQ(loaded, c.loaded) << c.what;
        EXPECT_EQ(archive.skippedSongs(), c.skipped) << c.what;
    }

    // Every song broken: the first one's reason refuses the image.
    BackupBuilder allBroken;
    addSong(allBroken, "RUIM", 7);
    allBroken.record("SONG", SongRecord{"SEM"}.bytes());
    EXPECT_EQ(assemblyError(allBroken.bytes()), QStringLiteral("Taxa desconhecida no projeto RUIM: 7."));
}

TEST(SongAssembly, ImageFieldsAndSongs)
{
    const std::vector<StoredEvent> events = {{1, 2, 0, 100, 0, 1}, {4, 1, 10, 20, 3, 1}};
    BackupBuilder b;
    b.record("SYSTEM", SystemRecord{{TempoEntry{}}}.bytes());
    for (int i = 0; i < 2; ++i)
        b.record("PAD", QByteArray(10, 'p'));
    b.record("SONG", SongRecord{"  PRIMEIRA\n", 1, 5}.bytes()).record("EVENTLST", eventList(events));
    b.record(takeName(1), takePayload(2));
    for (int i = 6; i < 41; ++i)
        b.record("PAD", QByteArray(10, 'p'));
    b.record("SONG", SongRecord{"SEGUNDA", 2, 7}.bytes()).record("EVENTLST", eventList());
    addSong(b, "TERCEIRA", 0, 1);
    const QByteArray image = b.bytes();

    ArchiveVolume volume = volumeOf(image, QStringLiteral("/discos/CD.vsimg"));
    volume.bad = {3, 9};
    volume.mapFound = true;
    volume.parts = {QStringLiteral("/discos/CD.vsimg"), QStringLiteral("/discos/CD2.vsimg")};
    const ArchiveImage archive(volume);

    const QString digest = QString::fromLatin1(QCryptographicHash::hash(image, QCryptographicHash::Sha256).toHex());
    EXPECT_EQ(archive.digest(), digest);
    EXPECT_EQ(archive.url(), QStringLiteral("/discos/CD.vsimg"));
    EXPECT_EQ(archive.data(), image);
    EXPECT_EQ(archive.volumes(), volume.parts);
    EXPECT_EQ(archive.badSectors(), (std::vector<std::int64_t>{3, 9}));
    EXPECT_TRUE(archive.sectorMapFound());

    const std::vector<MusicProject>& songs = archive.projects();
    ASSERT_EQ(songs.size(), 3u);
    const MusicProject& first = songs[0];
    EXPECT_EQ(first.id, digest + "-3");
    EXPECT_EQ(first.name, QStringLiteral("PRIMEIRA"));
    EXPECT_EQ(first.sampleRate, 44100);
    EXPECT_EQ(first.mode, 5);
    EXPECT_EQ(first.tracks, ArchiveImage::parseEvents(eventList(events)));
    const auto records = ArchiveImage::recordHeaders(image);
    EXPECT_EQ(first.takes, (std::map<QString, ArchiveRecord>{{"TAKE0001", records[5]}}));
    EXPECT_EQ(first.vsName, QString());
    EXPECT_EQ(first.metadata.songHeaderHex, ProjectMetadata::hex(SongRecord{"  PRIMEIRA\n", 1, 5}.bytes()));
    ASSERT_EQ(first.metadata.tempoCandidates.size(), 1u);
    // The take is followed directly by a PAD record: no finding.
    EXPECT_TRUE(first.issues.isEmpty()) << text(first.issues);

    EXPECT_EQ(songs[1].id, digest + "-41");
    EXPECT_EQ(songs[1].name, QStringLiteral("SEGUNDA"));
    EXPECT_EQ(songs[1].sampleRate, 32000);
    EXPECT_EQ(songs[1].mode, 7);
    EXPECT_TRUE(songs[1].tracks.empty());
    EXPECT_TRUE(songs[1].takes.empty());

    EXPECT_EQ(songs[2].id, digest + "-43");
    EXPECT_EQ(songs[2].sampleRate, 48000);
    EXPECT_EQ(songs[2].mode, 1);
}

// One song with every kind of take fault and overlapping events.
TEST(SongAssembly, TakeAndEventChecks)
{
    BackupBuilder b;
    b.record("SONG", SongRecord{"DANOS"}.bytes())
        .record("EVENTLST", eventList({
                                {1, 1, 0, 100, 0, 1}, // three overlapping events in a row
                                {1, 1, 50, 150, 0, 1},
                                {1, 1, 120, 200, 0, 1},
                                {1, 1, 300, 400, 0, 1}, // after an overlap, compared with the previous end only
                                {2, 3, 0, 10, 0, 5},    // no such take
                                {2, 3, 20, 30, 0, 3},   // a take without data
                                {3, 1, 0, 2048, 0, 4},  // all of TAKE0004's one remaining block
                                {3, 2, 0, 2049, 0, 4},  // one group past it
                                {4, 1, 0, 10, 6000, 1}, // inside TAKE0001's 3 blocks (6144 groups)
                            }))
        .record(takeName(1), takePayload(3))          // contiguous with the next record
        .record(takeName(2), takePayload(1) + "tail") // odd size, then a gap before the next header
        .record(takeName(1), takePayload(1))          // duplicate
        .record(takeName(3), QByteArray(), 0)         // no data
        .record("MIXER", MixerRecord{}.bytes());
    const std::int64_t take4 = b.size() + (kBlock - b.size() % kBlock);
    b.record(takeName(4), takePayload(1, 'a') + QByteArray(40000 - kBlock, 'a'), 2 * kBlock); // cut by the image end
    const QByteArray image = b.bytes();
    ASSERT_EQ(image.size(), take4 + kBlock + 40000);

    const ArchiveImage archive(volumeOf(image));
    ASSERT_EQ(archive.projects().size(), 1u);
    const MusicProject& song = archive.projects()[0];
    const auto records = ArchiveImage::recordHeaders(image);
    ASSERT_EQ(records.size(), 8u);

    const QStringList expected = {
        "TAKE com tamanho incomum: TAKE0002.",
        "Extensão incompleta ou fragmentada: TAKE0002 (pode faltar um volume ou o backup estar corrompido).",
        "TAKE duplicado ignorado: TAKE0001.",
        "TAKE sem dados: TAKE0003.",
        "Extensão incompleta ou fragmentada: TAKE0004 (pode faltar um volume ou o backup estar corrompido).",
        "TAKE truncado no fim da imagem: TAKE0004 — a parte que falta sai em silêncio.",
        "Eventos sobrepostos em pista 1 / V-Track 1.",
        "TAKE0005 ausente (pista 2 / V-Track 3) — o trecho sai em silêncio; pode faltar um volume.",
        "TAKE0003 ausente (pista 2 / V-Track 3) — o trecho sai em silêncio; pode faltar um volume.",
        "Evento passa do fim de TAKE0004 (pista 3 / V-Track 2) — o excesso sai em silêncio.",
    };
    EXPECT_EQ(song.issues, expected) << text(song.issues);

    ArchiveRecord trimmed = records[7];
    trimmed.size = kBlock;
    const std::map<QString, ArchiveRecord> takes = {
        {"TAKE0001", records[2]}, {"TAKE0002", records[3]}, {"TAKE0004", trimmed}};
    EXPECT_EQ(song.takes, takes);
    // Events are reported, never changed.
    EXPECT_EQ(song.tracks[0].events.size(), 4u);
}

TEST(SongAssembly, TruncatedTakeSizes)
{
    // A take whose contents start 40000 bytes before the end keeps one
    // block; one starting 20000 bytes before keeps none; one whose contents
    // start at the end has no data at all.
    struct Case {
        qsizetype present;
        std::int64_t kept;
        const char* issue;
    };
    const Case cases[] = {
        {40000, kBlock, "TAKE truncado no fim da imagem: TAKE0001 — a parte que falta sai em silêncio."},
        {20000, 0, "TAKE truncado no fim da imagem: TAKE0001 — a parte que falta sai em silêncio."},
        {0, -1, "TAKE sem dados: TAKE0001."},
    };
    for (const Case& c : cases) {
        BackupBuilder b;
        addSong(b, "FIM").record(takeName(1), QByteArray(c.present, 'a'), 2 * kBlock);
        const ArchiveImage archive(volumeOf(b.bytes()));
        const MusicProject& song = archive.projects()[0];
        EXPECT_TRUE(song.issues.contains(QString::fromUtf8(c.issue))) << text(song.issues);
        if (c.kept < 0) {
            EXPECT_TRUE(song.takes.empty());
        } else {
            ASSERT_EQ(song.takes.count("TAKE0001"), 1u);
            EXPECT_EQ(song.takes.at("TAKE0001").size, c.kept);
        }
    }
}

TEST(SongAssembly, SkippedTakeDoesNotMakeADuplicate)
{
    BackupBuilder b;
    addSong(b, "DUP").record(takeName(3), QByteArray(), 0).record(takeName(3), takePayload(1)).record("MIXER", {});
    const ArchiveImage archive(volumeOf(b.bytes()));
    const MusicProject& song = archive.projects()[0];
    EXPECT_EQ(song.issues, QStringList{"TAKE sem dados: TAKE0003."});
    EXPECT_EQ(song.takes.count("TAKE0003"), 1u);
}

TEST(SongAssembly, FragmentedExtents)
{
    const QString fragmented =
        "Extensão incompleta ou fragmentada: TAKE0001 (pode faltar um volume ou o backup estar corrompido).";
    auto issuesOf = [](const BackupBuilder& b) { return ArchiveImage(volumeOf(b.bytes())).projects()[0].issues; };

    BackupBuilder followed;
    addSong(followed, "A").record(takeName(1), takePayload(3)).record("MIXER", {});
    EXPECT_TRUE(issuesOf(followed).isEmpty());

    BackupBuilder gap;
    addSong(gap, "A").record(takeName(1), takePayload(3)).raw(QByteArray(kBlock, '\0')).record("MIXER", {});
    EXPECT_EQ(issuesOf(gap), QStringList{fragmented});

    BackupBuilder lastOfImage;
    addSong(lastOfImage, "A").record(takeName(1), takePayload(3));
    EXPECT_EQ(issuesOf(lastOfImage), QStringList{fragmented});

    // The next SONG lies right after the take, but outside its song's range.
    BackupBuilder lastOfSong;
    addSong(addSong(lastOfSong, "A").record(takeName(1), takePayload(3)), "B");
    EXPECT_EQ(issuesOf(lastOfSong), QStringList{fragmented});
}

TEST(SongAssembly, TakeCapacityDependsOnMode)
{
    // A two-block take holds 2 x 2730 x 16 = 87360 samples in MT2 and 65536 in
    // MT1 and MTP; other modes are not checked.
    const QString past =
        QStringLiteral("Evento passa do fim de TAKE0001 (pista 1 / V-Track 1) — o excesso sai em silêncio.");
    struct Case {
        std::uint8_t mode;
        std::uint32_t offsetBlocks;
        std::uint32_t lengthBlocks;
        bool reported;
    };
    const Case cases[] = {
        {1, 5000, 625, true},                                              // 80000 + 10000 > 87360
        {1, 5000, 460, false},                                             // exactly 87360
        {1, 3750, 625, false},                                             // 70000
        {0, 3750, 625, true},  {5, 3750, 625, true},  {0, 0, 4096, false}, // exactly 65536
        {2, 5000, 625, false}, {7, 5000, 625, false},
    };
    for (const Case& c : cases) {
        BackupBuilder b;
        b.record("SONG", SongRecord{"CAP", 0, c.mode}.bytes())
            .record("EVENTLST", eventList({{1, 1, 0, c.lengthBlocks, c.offsetBlocks, 1}}))
            .record(takeName(1), takePayload(2))
            .record("MIXER", {});
        const QStringList issues = ArchiveImage(volumeOf(b.bytes())).projects()[0].issues;
        EXPECT_EQ(issues.contains(past), c.reported) << int(c.mode) << " " << c.offsetBlocks << " " << text(issues);
    }

    // An unsupported mode still reports overlaps and missing takes.
    BackupBuilder b;
    b.record("SONG", SongRecord{"MODO2", 0, 2}.bytes())
        .record("EVENTLST", eventList({{1, 1, 0, 10, 0, 9}, {1, 1, 5, 10, 0, 9}}));
    EXPECT_EQ(ArchiveImage(volumeOf(b.bytes())).projects()[0].issues,
              (QStringList{"TAKE0009 ausente (pista 1 / V-Track 1) — o trecho sai em silêncio; pode faltar um volume.",
                           "Eventos sobrepostos em pista 1 / V-Track 1."}));
}

TEST(SongAssembly, MetadataRanges)
{
    auto names = [](const std::vector<ArchiveRecord>& records) {
        QStringList list;
        for (const ArchiveRecord& r : records)
            list << r.name + QLatin1Char('@') + QString::number(r.header / kBlock);
        return list;
    };

    // Each song preceded by its SYSTEM: from its SYSTEM to the next song's, takes left out.
    BackupBuilder own;
    own.record("SYSTEM", SystemRecord{}.bytes());
    addSong(own, "A").record("MIXER", MixerRecord{}.bytes()).record(takeName(1), takePayload(1));
    own.record("SYSTEM", SystemRecord{}.bytes());
    addSong(own, "B").record("COMMENT", "b").record(takeName(1), takePayload(1));
    const ArchiveImage ownImage(volumeOf(own.bytes()));
    EXPECT_EQ(names(ownImage.projects()[0].metadata.records),
              (QStringList{"SYSTEM@0", "SONG@2", "EVENTLST@4", "MIXER@6"}));
    EXPECT_EQ(names(ownImage.projects()[1].metadata.records),
              (QStringList{"SYSTEM@10", "SONG@12", "EVENTLST@14", "COMMENT@16"}));
    EXPECT_EQ(ownImage.projects()[1].metadata.comment, QStringLiteral("b"));
    // Each song's takes come from its own range.
    EXPECT_EQ(ownImage.projects()[1].takes.at("TAKE0001").header, 18 * kBlock);

    // A song without a SYSTEM of its own starts at the last SYSTEM before it;
    // a first song without any SYSTEM starts at itself.
    BackupBuilder shared;
    addSong(shared, "A").record("SYSTEM", SystemRecord{}.bytes());
    addSong(shared, "B");
    addSong(shared, "C");
    const ArchiveImage sharedImage(volumeOf(shared.bytes()));
    EXPECT_EQ(names(sharedImage.projects()[0].metadata.records), (QStringList{"SONG@0", "EVENTLST@2"}));
    EXPECT_EQ(names(sharedImage.projects()[1].metadata.records), (QStringList{"SYSTEM@4", "SONG@6", "EVENTLST@8"}));
    EXPECT_EQ(names(sharedImage.projects()[2].metadata.records),
              (QStringList{"SYSTEM@4", "SONG@6", "EVENTLST@8", "SONG@10", "EVENTLST@12"}));
}

} // namespace
} // namespace tapegrove

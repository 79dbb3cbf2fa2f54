#include "archive/archive_image.h"

#include "testing/backup_builder.h"
#include "testing/error_text.h"
#include "testing/image_files.h"
#include "testing/qt_printers.h"
#include "testing/record_builders.h"

#include <QCryptographicHash>
#include <QFileInfo>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <numeric>

namespace tapegrove {
namespace {

using testkit::BackupBuilder;
using testkit::headerBlock;
using Sectors = std::vector<std::int64_t>;

constexpr std::int64_t kPage = ArchiveImage::kBlockSize;
constexpr std::int64_t kSector = ArchiveImage::kSectorSize;
constexpr std::int64_t kTail = 150 * kSector;

QByteArray pages(std::int64_t count, char fill)
{
    return QByteArray(count * kPage, fill);
}

QByteArray zeros(std::int64_t size)
{
    return QByteArray(size, '\0');
}

// Distinct bytes, so that a misplaced page shows.
QByteArray pattern(std::int64_t size, int seed)
{
    QByteArray bytes(size, Qt::Uninitialized);
    for (qsizetype i = 0; i < bytes.size(); ++i)
        bytes[i] = static_cast<char>((i / 251 + i * seed) & 0xff);
    return bytes;
}

// A loaded disc: its bytes with the disc index written into the disc fields.
ArchiveVolume disc(QByteArray bytes, int index, Sectors bad = {}, bool mapFound = true)
{
    bytes[38] = static_cast<char>(index >> 8);
    bytes[39] = static_cast<char>(index & 0xff);
    const QString url = QStringLiteral("/discs/Disco%1/CD.ibq").arg(index + 1);
    return ArchiveVolume{url, bytes, std::move(bad), mapFound, {url}};
}

QString joinError(std::vector<ArchiveVolume> volumes)
{
    return testkit::errorOf([&] { ArchiveImage::join(std::move(volumes)); });
}

// The worked example: disc 0 (246 sectors) holds a song header at 0 and the
// first 3 of the 5 pages of take T (header 65536); disc 1 repeats T's header,
// holds T's last 2 pages and the next record at 98304.
const QString kTake = QStringLiteral("TAKE0001");
const QByteArray kDisc0 = BackupBuilder()
                              .record("SONG", QByteArray(100, 's'))
                              .record(kTake, pages(3, 'a'), 5 * kPage)
                              .pad(246 * kSector)
                              .bytes();
const QByteArray kDisc1 = BackupBuilder()
                              .raw(headerBlock(kTake, 5 * kPage))
                              .raw(pages(2, 'b'))
                              .record("TAKE0002", QByteArray(100, 'c'))
                              .pad(kSector)
                              .bytes();

TEST(MultiDiscJoin, ContinuedRecordRunsContiguously)
{
    for (const bool reversed : {false, true}) {
        std::vector<ArchiveVolume> volumes{disc(kDisc0, 0, {200, 10}), disc(kDisc1, 1, {60, 5})};
        if (reversed)
            std::reverse(volumes.begin(), volumes.end());
        const ArchiveVolume joined = ArchiveImage::join(std::move(volumes));

        EXPECT_EQ(joined.data, disc(kDisc0, 0).data.left(196608) + disc(kDisc1, 1).data.mid(kPage));
        const auto records = ArchiveImage::recordHeaders(joined.data);
        ASSERT_EQ(records.size(), 3u);
        EXPECT_EQ(records[1], (ArchiveRecord{kTake, 65536, 98304, 5 * kPage}));
        EXPECT_EQ(ArchiveImage::readRecord(records[1], joined.data), QByteArrayView(pages(3, 'a') + pages(2, 'b')));
        EXPECT_EQ(records[2].header, 262144);

        // Disc 0's sector 200 lies beyond its kept bytes, disc 1's sector 5 in
        // the repeated header block; disc 1's sector 60 becomes 140.
        EXPECT_EQ(joined.bad, (Sectors{10, 140}));
        EXPECT_TRUE(joined.mapFound);
        EXPECT_EQ(joined.url, QStringLiteral("/discs/Disco1/CD.ibq"));
        EXPECT_EQ(joined.parts, (QStringList{"/discs/Disco1/CD.ibq", "/discs/Disco2/CD.ibq"}));
        EXPECT_EQ(joined.index(), 0);
    }
}

TEST(MultiDiscJoin, WhereEachDiscIsCut)
{
    // Take T stated at 40 pages, of which disc 0 holds 12 before its tail.
    const QByteArray longDisc0 = BackupBuilder()
                                     .record("SONG", QByteArray(100, 's'))
                                     .record(kTake, pages(12, 'a'), 40 * kPage)
                                     .raw(zeros(kTail))
                                     .bytes();
    const QByteArray tHeaderThenNext =
        BackupBuilder().raw(headerBlock(kTake, 40 * kPage)).record("TAKE0002", pages(1, 'c')).bytes();
    const QByteArray otherRecord = BackupBuilder().record("TAKE0002", pages(1, 'c')).bytes();

    const struct {
        const char* what;
        QByteArray disc0;
        QByteArray disc1;
        std::int64_t end0;   // disc 0 contributes [0, end0)
        std::int64_t start1; // disc 1 contributes [start1, its end)
    } cases[] = {
        // Disc 1 holds nothing but one page of T: E = its length − 307200, later = 1.
        {"only the continuation", kDisc0, headerBlock(kTake, 5 * kPage) + pages(1, 'b') + zeros(kTail),
         98304 + 4 * kPage, kPage},
        {"next disc starts another record", kDisc0, otherRecord, 98304 + 5 * kPage, 0},
        {"... and the disc is shorter", kDisc0.left(98 * kSector), otherRecord, 98 * kSector, 0},
        // 98304 + 40 pages lies beyond disc 0: it is cut 307200 bytes before its end.
        {"end beyond the disc", longDisc0, tHeaderThenNext, longDisc0.size() - kTail, kPage},
    };
    for (const auto& c : cases) {
        const ArchiveVolume joined = ArchiveImage::join({disc(c.disc0, 0), disc(c.disc1, 1)});
        EXPECT_EQ(joined.data, disc(c.disc0, 0).data.left(c.end0) + disc(c.disc1, 1).data.mid(c.start1)) << c.what;
    }
}

TEST(MultiDiscJoin, MiddleDiscWithoutRecordsIsKeptWhole)
{
    const QByteArray middle = pages(4, 'm');
    const ArchiveVolume joined = ArchiveImage::join({disc(kDisc0, 0), disc(middle, 1), disc(kDisc1, 2)});
    EXPECT_EQ(joined.data, disc(kDisc0, 0).data.left(98304 + 5 * kPage) + disc(middle, 1).data + disc(kDisc1, 2).data);
}

TEST(MultiDiscJoin, MapFoundOnlyWhenEveryDiscHadOne)
{
    const ArchiveVolume joined = ArchiveImage::join({disc(kDisc0, 0, {}, false), disc(kDisc1, 1, {60}, true)});
    EXPECT_FALSE(joined.mapFound);
    EXPECT_EQ(joined.bad, (Sectors{140}));
}

TEST(MultiDiscJoin, Refusals)
{
    EXPECT_EQ(joinError({}), QStringLiteral("Junção precisa de mais de um disco."));
    EXPECT_EQ(joinError({disc(kDisc0, 0)}), QStringLiteral("Junção precisa de mais de um disco."));

    // A disc shorter than its tail whose continued record would end beyond it.
    const QByteArray shortDisc =
        BackupBuilder().record("SONG", QByteArray(100, 's')).record(kTake, pages(2, 'a'), 40 * kPage).bytes();
    const QByteArray next =
        BackupBuilder().raw(headerBlock(kTake, 40 * kPage)).record("TAKE0002", pages(1, 'c')).bytes();
    EXPECT_EQ(joinError({disc(shortDisc, 0), disc(next, 1)}),
              QStringLiteral("Não foi possível juntar os discos do backup."));
    // A continuing disc that is nothing but the repeated header block.
    EXPECT_EQ(joinError({disc(kDisc0, 0), disc(headerBlock(kTake, 5 * kPage), 1)}),
              QStringLiteral("Não foi possível juntar os discos do backup."));
}

TEST(MultiDiscJoin, HostileBadSectorsAreDropped)
{
    const std::int64_t huge = std::numeric_limits<std::int64_t>::max();
    const ArchiveVolume joined =
        ArchiveImage::join({disc(kDisc0, 0, {-1, huge, 3}), disc(kDisc1, 1, {huge / kSector, 16})});
    EXPECT_EQ(joined.bad, (Sectors{3, 96}));
}

// A backup of three CDs as the recorder splits it, written as IsoBuster pairs,
// loaded from the files, joined in every order and opened.
TEST(MultiDiscJoin, ThreeDiscSetFromFiles)
{
    const QByteArray backup = BackupBuilder()
                                  .disc(0x0badcafe, 0, 3)
                                  .record("SONG", testkit::SongRecord{"TRES CDS"}.bytes())
                                  .record("SYSTEM", testkit::SystemRecord{}.bytes())
                                  .record("EVENTLST", testkit::EventListRecord{}.bytes())
                                  .record("TAKE0001", pattern(14 * kPage + 100, 5))
                                  .record("TAKE0002", pattern(25 * kPage, 7))
                                  .record("TAKE0003", pattern(2 * kPage + 7, 11))
                                  .pad(kPage)
                                  .bytes();
    ASSERT_EQ(backup.size(), 52 * kPage);
    // 20 pages a disc: TAKE0001 continues onto disc 1 (2 pages), TAKE0002 onto disc 2 (9 pages).
    const std::vector<QByteArray> discs = testkit::splitAcrossDiscs(backup, 20, 0x0badcafe);
    ASSERT_EQ(discs.size(), 3u);

    QTemporaryDir dir;
    // Disc 0's sector 330 is in its tail, disc 1's sector 10 in its repeated header.
    const QStringList files =
        testkit::writeDiscSet(dir.path(), discs, testkit::ImageKind::IsoBuster, {{5, 330}, {10, 20}, {17}});
    std::vector<ArchiveVolume> loaded;
    for (const QString& file : files)
        loaded.push_back(ArchiveImage::loadVolume(file));
    for (const ArchiveVolume& volume : loaded) {
        EXPECT_EQ(volume.backupID(), QStringLiteral("0badcafe"));
        EXPECT_EQ(volume.total(), 3);
    }

    std::vector<std::size_t> order{0, 1, 2};
    do {
        std::vector<ArchiveVolume> volumes;
        for (const std::size_t i : order)
            volumes.push_back(loaded[i]);
        const ArchiveVolume joined = ArchiveImage::join(std::move(volumes));
        // The recorder's tail after the last disc stays; nothing else differs.
        EXPECT_EQ(joined.data, backup + zeros(kTail));
        EXPECT_EQ(joined.bad, (Sectors{5, 324, 625}));
        EXPECT_TRUE(joined.mapFound);
        EXPECT_EQ(joined.url, QFileInfo(files[0]).absoluteFilePath());
        EXPECT_EQ(joined.parts.size(), 3);
        EXPECT_EQ(joined.parts.last(), QFileInfo(files[2]).absoluteFilePath());
    } while (std::next_permutation(order.begin(), order.end()));

    const ArchiveImage archive(ArchiveImage::join(std::move(loaded)));
    EXPECT_EQ(archive.folderLabel(), QStringLiteral("Disco1 (+2 disco(s))"));
    EXPECT_EQ(archive.warning(), QStringLiteral("Backup juntado de 3 CDs. Mapa de setores do IsoBuster: 3 setor(es) "
                                                "com erro — trechos afetados são silenciados e listados."));
    ASSERT_EQ(archive.projects().size(), 1u);
    EXPECT_EQ(archive.projects()[0].name, QStringLiteral("TRES CDS"));
}

TEST(MultiDiscJoin, JoinedBytesAreHashedAndTheDiscsReleased)
{
    // A take of 300 pages split over discs of 120 pages: the join copies more
    // than one copy step (8 MiB) per disc, hashing as it goes.
    const QByteArray backup = BackupBuilder()
                                  .disc(0x0badcafe, 0, 3)
                                  .record("SONG", testkit::SongRecord{"GRANDE"}.bytes())
                                  .record("EVENTLST", testkit::EventListRecord{}.bytes())
                                  .record("TAKE0001", pattern(300 * kPage + 11, 3))
                                  .pad(kPage)
                                  .bytes();
    const std::vector<QByteArray> discs = testkit::splitAcrossDiscs(backup, 120, 0x0badcafe);
    ASSERT_EQ(discs.size(), 3u);
    QTemporaryDir dir;
    const QStringList files = testkit::writeDiscSet(dir.path(), discs, testkit::ImageKind::Vsimg);

    std::vector<ArchiveVolume> loaded;
    std::vector<std::weak_ptr<LargeBuffer>> discMemory;
    for (const QString& file : files) {
        loaded.push_back(ArchiveImage::loadVolume(file));
        discMemory.push_back(loaded.back().storage);
    }
    // The same join from bytes of the test's own, hashed only by the image.
    std::vector<ArchiveVolume> copies;
    for (const ArchiveVolume& volume : loaded)
        copies.emplace_back(volume.url, QByteArray(volume.data.constData(), volume.data.size()), volume.bad,
                            volume.mapFound, volume.parts);

    const ArchiveVolume joined = ArchiveImage::join(std::move(loaded));
    for (const std::weak_ptr<LargeBuffer>& memory : discMemory)
        EXPECT_TRUE(memory.expired());
    ASSERT_TRUE(joined.storage);
    EXPECT_EQ(joined.data.constData(), joined.storage->data());
    EXPECT_EQ(joined.data, backup + zeros(kTail));
    const QString digest =
        QString::fromLatin1(QCryptographicHash::hash(joined.data, QCryptographicHash::Sha256).toHex());
    const ArchiveImage image(joined);
    EXPECT_EQ(image.digest(), digest);
    EXPECT_EQ(image.data().constData(), joined.data.constData());

    ArchiveVolume fromCopies = ArchiveImage::join(std::move(copies));
    fromCopies.knownDigest = {}; // hashed by the image alone
    EXPECT_EQ(ArchiveImage(std::move(fromCopies)).digest(), digest);
}

} // namespace
} // namespace tapegrove

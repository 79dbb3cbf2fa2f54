#include "archive/archive_image.h"

#include "base/errors.h"
#include "testing/backup_builder.h"

#include <gtest/gtest.h>

namespace tapegrove {
namespace {

using testkit::BackupBuilder;
using testkit::headerBlock;

constexpr std::int64_t kBlock = ArchiveImage::kBlockSize;

QByteArray payload(int size, char seed)
{
    QByteArray bytes(size, Qt::Uninitialized);
    for (int i = 0; i < size; ++i)
        bytes[i] = static_cast<char>(seed + i);
    return bytes;
}

TEST(RecordDirectory, SignatureText)
{
    EXPECT_EQ(ArchiveImage::signature(), QByteArrayView("VS1680ET25D Song Copy Archives  "));
    EXPECT_EQ(ArchiveImage::signature().size(), 32);
}

TEST(RecordDirectory, OneRecordAndItsContents)
{
    const QByteArray contents = payload(100, 1);
    const QByteArray image = BackupBuilder().record("SONG", contents).bytes();
    const auto records = ArchiveImage::recordHeaders(image);
    ASSERT_EQ(records.size(), 1u);
    EXPECT_EQ(records[0], (ArchiveRecord{"SONG", 0, kBlock, 100}));
    EXPECT_EQ(ArchiveImage::readRecord(records[0], image), QByteArrayView(contents));
}

TEST(RecordDirectory, TruncatedContentsAreListedButNotReadable)
{
    const QByteArray image = BackupBuilder().record("SONG", payload(100, 1)).bytes().left(kBlock + 50);
    const auto records = ArchiveImage::recordHeaders(image);
    ASSERT_EQ(records.size(), 1u);
    EXPECT_EQ(records[0].size, 100);
    try {
        ArchiveImage::readRecord(records[0], image);
        FAIL();
    } catch (const ArchiveError& e) {
        EXPECT_EQ(e.message(), QStringLiteral("Registro truncado: SONG."));
    }
}

TEST(RecordDirectory, HostileEntriesAreSkipped)
{
    QByteArray badExtension = headerBlock("EVENTLST", 8);
    badExtension.replace(ArchiveImage::kEntryOffset + 8, 3, "VR7");
    QByteArray badCopy = headerBlock("MIXER", 8);
    badCopy[ArchiveImage::kEntryOffset + 20] = 'x';
    QByteArray notAscii = headerBlock("TAKE0001", 8);
    notAscii[ArchiveImage::kEntryOffset + 2] = '\xc1';
    notAscii[ArchiveImage::kEntryOffset + 20] = '\xc1';

    const QByteArray image = BackupBuilder()
                                 .raw(QByteArray(2048, '\0'))
                                 .raw(ArchiveImage::signature().toByteArray()) // misaligned: not a record
                                 .pad(kBlock)
                                 .raw(badExtension)
                                 .raw(badCopy)
                                 .raw(notAscii)
                                 .record("SYSTEM", payload(10, 2))
                                 .bytes();
    const auto records = ArchiveImage::recordHeaders(image);
    ASSERT_EQ(records.size(), 1u);
    EXPECT_EQ(records[0], (ArchiveRecord{"SYSTEM", 4 * kBlock, 5 * kBlock, 10}));
}

TEST(RecordDirectory, FullDirectoryInOrder)
{
    // A take whose contents carry a false signature (misaligned) and a real
    // aligned header block, a record whose entry would end past the data, and
    // a size-0 record at the very end.
    QByteArray take = payload(3 * kBlock, 3);
    take.replace(100, 32, ArchiveImage::signature().toByteArray());
    take.replace(kBlock, kBlock, headerBlock("TAKE0ABC", 5)); // aligned inside the contents
    const QByteArray image = BackupBuilder()
                                 .record("SONG", payload(200, 4))
                                 .record("MIXER   ", payload(kBlock + 7, 5))
                                 .record("TAKE0001", take)
                                 .record("COMMENT", QByteArray())
                                 .bytes();

    const std::vector<ArchiveRecord> expected = {
        {"SONG", 0, kBlock, 200},
        {"MIXER", 2 * kBlock, 3 * kBlock, kBlock + 7},
        {"TAKE0001", 5 * kBlock, 6 * kBlock, 3 * kBlock},
        {"TAKE0ABC", 7 * kBlock, 8 * kBlock, 5},
        {"COMMENT", 9 * kBlock, 10 * kBlock, 0},
    };
    EXPECT_EQ(ArchiveImage::recordHeaders(image), expected);
    EXPECT_EQ(image.size(), 10 * kBlock);
    EXPECT_TRUE(ArchiveImage::readRecord(expected.back(), image).isEmpty());
}

TEST(RecordDirectory, HeaderBlockCutBeforeItsEntry)
{
    QByteArray image = BackupBuilder().record("SONG", payload(10, 1)).pad(kBlock).bytes();
    image += headerBlock("TAKE0001", 0).left(ArchiveImage::kEntryOffset + 63);
    EXPECT_EQ(ArchiveImage::recordHeaders(image).size(), 1u);
    image += QByteArray(1, 'T');
    EXPECT_EQ(ArchiveImage::recordHeaders(image).size(), 2u);
}

TEST(RecordDirectory, ReadRecordRefusesHostileOffsets)
{
    const QByteArray image(kBlock, '\0');
    const ArchiveRecord cases[] = {
        {"A", 0, kBlock + 1, 0}, {"B", 0, kBlock, 1}, {"C", 0, INT64_MAX, INT64_MAX}, {"D", 0, -1, 1}, {"E", 0, 1, -1},
    };
    for (const ArchiveRecord& r : cases)
        EXPECT_THROW(ArchiveImage::readRecord(r, image), ArchiveError) << r.name.toStdString();
}

} // namespace
} // namespace tapegrove

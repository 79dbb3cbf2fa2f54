#include "exporters/aaf/compound_file.h"

#include "exporters/aaf/test_support.h"

#include <QDir>
#include <QTemporaryDir>

#include "testing/qt_printers.h"

#include <gtest/gtest.h>

namespace tapegrove {
namespace {

using testkit::le;

QByteArray hex(const char* text)
{
    return QByteArray::fromHex(QByteArray(text).replace(' ', ""));
}

QStringList leftovers(const QString& folder)
{
    return QDir(folder).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot);
}

QByteArray pattern(qsizetype size, int seed)
{
    QByteArray bytes(size, '\0');
    for (qsizetype i = 0; i < size; ++i)
        bytes[i] = static_cast<char>((i * 7 + seed) & 0xFF);
    return bytes;
}

TEST(CompoundFile, RootOnlyFileIsTheExampleByteForByte)
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("empty.aaf"));
    AAFCompoundFile file;
    file.write(path, {});
    const QByteArray bytes = testkit::readFile(path);
    ASSERT_EQ(bytes.size(), 12288);
    EXPECT_EQ(bytes.first(8), hex("D0CF11E0A1B11AE1"));
    EXPECT_EQ(bytes.mid(8, 16), hex("01 02 01 0D 00 02 00 00 06 0E 2B 34 03 02 01 01"));
    EXPECT_EQ(le(bytes, 24, 2), 0x3Eu);
    EXPECT_EQ(le(bytes, 26, 2), 4u);
    EXPECT_EQ(le(bytes, 28, 2), 0xFFFEu);
    EXPECT_EQ(le(bytes, 30, 2), 12u);
    EXPECT_EQ(le(bytes, 32, 2), 6u);
    EXPECT_EQ(le(bytes, 40, 4), 1u); // directory sectors
    EXPECT_EQ(le(bytes, 44, 4), 1u); // FAT sectors
    EXPECT_EQ(le(bytes, 48, 4), 0u); // first directory sector
    EXPECT_EQ(le(bytes, 52, 4), 1u); // transaction signature
    EXPECT_EQ(le(bytes, 56, 4), 4096u);
    EXPECT_EQ(le(bytes, 60, 4), 0xFFFFFFFEu); // no mini FAT
    EXPECT_EQ(le(bytes, 64, 4), 0u);
    EXPECT_EQ(le(bytes, 68, 4), 0xFFFFFFFFu); // no DIFAT
    EXPECT_EQ(le(bytes, 72, 4), 0u);
    EXPECT_EQ(le(bytes, 76, 4), 1u);
    for (int i = 1; i < 109; ++i)
        EXPECT_EQ(le(bytes, 76 + 4 * i, 4), 0xFFFFFFFFu);
    EXPECT_EQ(bytes.mid(512, 4096 - 512), QByteArray(4096 - 512, '\0'));
    // Directory in sector 0: the root, then 31 free entries.
    const QByteArray directory = bytes.mid(4096, 4096);
    EXPECT_EQ(directory.first(22), aafString(QStringLiteral("Root Entry")));
    EXPECT_EQ(le(directory, 64, 2), 22u);
    EXPECT_EQ(directory[66], 5);
    EXPECT_EQ(directory[67], 1);
    EXPECT_EQ(le(directory, 76, 4), 0xFFFFFFFFu);
    EXPECT_EQ(directory.mid(80, 16), hex("A5 98 B3 B3 90 1C D4 11 80 53 08 00 36 21 08 04"));
    EXPECT_EQ(le(directory, 116, 4), 0xFFFFFFFEu);
    EXPECT_EQ(le(directory, 120, 8), 0u);
    QByteArray freeEntry(128, '\0');
    freeEntry.replace(68, 12, QByteArray(12, '\xFF'));
    for (int i = 1; i < 32; ++i)
        EXPECT_EQ(directory.mid(128 * i, 128), freeEntry) << i;
    // FAT in sector 1.
    const QByteArray fat = bytes.mid(8192, 4096);
    EXPECT_EQ(le(fat, 0, 4), 0xFFFFFFFEu);
    EXPECT_EQ(le(fat, 4, 4), 0xFFFFFFFDu);
    for (int i = 2; i < 1024; ++i)
        ASSERT_EQ(le(fat, 4 * i, 4), 0xFFFFFFFFu);
    const auto report = testkit::readOle(path);
    EXPECT_TRUE(report.ok) << report.error.toStdString();
    EXPECT_EQ(leftovers(dir.path()), QStringList{QStringLiteral("empty.aaf")});
}

TEST(CompoundFile, TableSizesAtTheirBoundaries)
{
    const struct {
        std::uint64_t n, fat, difat;
    } cases[] = {
        {1, 1, 0}, {1023, 1, 0}, {1024, 2, 0}, {111507, 109, 0}, {111508, 110, 1},
    };
    for (const auto& row : cases) {
        const auto sizes = AAFCompoundFile::tableSizes(row.n);
        EXPECT_EQ(sizes.fat, row.fat) << row.n;
        EXPECT_EQ(sizes.difat, row.difat) << row.n;
    }
    // One DIFAT sector: FAT sector 109, then free entries and the end of the chain.
    const QByteArray difat = AAFCompoundFile::difat(111508, AAFCompoundFile::tableSizes(111508));
    ASSERT_EQ(difat.size(), 4096);
    EXPECT_EQ(le(difat, 0, 4), 111508u + 109);
    for (int i = 1; i < 1023; ++i)
        ASSERT_EQ(le(difat, 4 * i, 4), 0xFFFFFFFFu);
    EXPECT_EQ(le(difat, 4092, 4), 0xFFFFFFFEu);
    const QByteArray two = AAFCompoundFile::difat(5, {1133, 2});
    ASSERT_EQ(two.size(), 8192);
    EXPECT_EQ(le(two, 4092, 4), 5u + 1133 + 1); // the next DIFAT sector
    EXPECT_EQ(le(two, 4096, 4), 5u + 109 + 1023);
    EXPECT_TRUE(AAFCompoundFile::difat(1, {1, 0}).isEmpty());

    EXPECT_TRUE(AAFCompoundFile::estimateFits(4294967289ull * 4096, 0));
    EXPECT_FALSE(AAFCompoundFile::estimateFits(4294967290ull * 4096, 0));
    EXPECT_TRUE(AAFCompoundFile::estimateFits(4096 * 4294967287ull + 4095, 1));
    EXPECT_FALSE(AAFCompoundFile::estimateFits(4096 * 4294967288ull, 1));
}

TEST(CompoundFile, ChainsAreContiguous)
{
    std::vector<std::uint32_t> table{7};
    EXPECT_EQ(AAFCompoundFile::allocateChain(0, 4096, table), 0xFFFFFFFEu);
    EXPECT_EQ(table.size(), 1u);
    EXPECT_EQ(AAFCompoundFile::allocateChain(4097, 4096, table), 1u);
    EXPECT_EQ(table, (std::vector<std::uint32_t>{7, 2, 0xFFFFFFFE}));
    EXPECT_EQ(AAFCompoundFile::allocateChain(64, 64, table), 3u);
    EXPECT_EQ(table.back(), 0xFFFFFFFEu);
}

TEST(CompoundFile, SiblingOrder)
{
    const struct {
        const char* a;
        const char* b;
        bool less;
    } cases[] = {
        {"B", "aa", true},
        {"aa", "B", false},
        {"Ab", "b_", true},
        {"ab", "AB", false},
        {"AB", "ab", false},
        {"Slots-4403{a}", "Slots-4403{1}", false},
        {"properties", "Header-2", false},
    };
    for (const auto& row : cases)
        EXPECT_EQ(AAFCompoundFile::nameLess(QString::fromUtf8(row.a), QString::fromUtf8(row.b)), row.less)
            << row.a << " " << row.b;
}

TEST(CompoundFile, DirectoryTreesAreBalancedRedBlackTrees)
{
    // Children are created out of order; the tree is built over the sorted names.
    AAFCompoundFile file;
    const int s = file.object(QStringLiteral("S"), 0x2F, 0);
    for (const char* name : {"d", "b", "a", "c"})
        file.stream(QString::fromLatin1(name), QByteArray("x"), s);
    const int two = file.object(QStringLiteral("T"), 0x2F, 0);
    file.stream(QStringLiteral("b"), QByteArray(), two);
    file.stream(QStringLiteral("a"), QByteArray(), two);
    file.makeDirectoryTrees();
    const auto& e = file.entries();
    const auto byName = [&](int parent, const char* name) {
        for (int child : e[parent].children)
            if (e[child].name == QLatin1String(name))
                return static_cast<std::uint32_t>(child);
        return 0xFFFFFFFFu;
    };
    // Four children a b c d: c black on top, b black left with a red below, d black right.
    EXPECT_EQ(e[s].child, byName(s, "c"));
    EXPECT_EQ(e[byName(s, "c")].left, byName(s, "b"));
    EXPECT_EQ(e[byName(s, "c")].right, byName(s, "d"));
    EXPECT_EQ(e[byName(s, "b")].left, byName(s, "a"));
    EXPECT_EQ(e[byName(s, "c")].color, 1);
    EXPECT_EQ(e[byName(s, "b")].color, 1);
    EXPECT_EQ(e[byName(s, "d")].color, 1);
    EXPECT_EQ(e[byName(s, "a")].color, 0);
    // Two children: b black with a red on its left.
    EXPECT_EQ(e[two].child, byName(two, "b"));
    EXPECT_EQ(e[byName(two, "b")].left, byName(two, "a"));
    EXPECT_EQ(e[byName(two, "a")].color, 0);
    EXPECT_EQ(e[0].left, 0xFFFFFFFFu);
    EXPECT_EQ(e[0].color, 1);
}

// Streams at the mini-stream boundary land where the layout puts them, and an
// independent reader gets every byte back.
TEST(CompoundFile, StreamsOfEverySizeReadBackWithOlefile)
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("sizes.aaf"));
    AAFCompoundFile file;
    const int storage = file.object(QStringLiteral("Header-2"), 0x2F, 0);
    const struct {
        const char* name;
        qsizetype size;
    } streams[] = {{"empty", 0}, {"one", 1}, {"small", 4095}, {"exact", 4096}, {"over", 4097}, {"big", 70000}};
    for (const auto& s : streams)
        file.stream(QString::fromLatin1(s.name), pattern(s.size, static_cast<int>(s.size)), storage);
    file.write(path, {});

    const auto& e = file.entries();
    const auto entry = [&](const char* name) {
        for (const auto& candidate : e)
            if (candidate.name == QLatin1String(name))
                return candidate;
        return AAFCompoundFile::Entry{};
    };
    EXPECT_EQ(entry("empty").start, 0xFFFFFFFEu);
    EXPECT_EQ(entry("empty").size, 0u);
    EXPECT_EQ(entry("one").start, 0u);   // mini sector 0
    EXPECT_EQ(entry("small").start, 1u); // mini sectors 1..64
    EXPECT_EQ(entry("exact").start, 0u); // first regular sector
    EXPECT_EQ(entry("over").start, 1u);  // two sectors
    EXPECT_EQ(entry("big").start, 3u);
    EXPECT_EQ(e[0].size, 64u * 65); // the mini stream

    const auto report = testkit::readOle(path);
    ASSERT_TRUE(report.ok) << report.error.toStdString();
    EXPECT_EQ(report.miniStreamSize, 64 * 65);
    for (const auto& s : streams)
        EXPECT_EQ(report.streams.value(QStringLiteral("Header-2/") + QLatin1String(s.name)),
                  pattern(s.size, static_cast<int>(s.size)))
            << s.name;
    EXPECT_EQ(report.clsids.value(QStringLiteral("Header-2")), aafClassID(0x2F));
    EXPECT_EQ(report.rootClsid, aafAUID(u"b3b398a5-1c90-11d4-8053-080036210804"));
    const QByteArray bytes = testkit::readFile(path);
    // 4097 bytes take two sectors, the second padded with zeros.
    EXPECT_EQ(bytes.mid(4096 + 4096 * 2 + 1, 4095), QByteArray(4095, '\0'));
}

// PCM streams come from the WAV: large ones are written before every other
// stream, small ones go through the mini stream.
TEST(CompoundFile, EmbeddedChannelsAreStreamedFromTheWav)
{
    QTemporaryDir dir;
    const QByteArray samples = pattern(2 * 2 * 3000, 5); // 16-bit stereo, 3000 frames
    const QString wav = dir.filePath(QStringLiteral("s.wav"));
    testkit::writeFile(wav, testkit::pcmWav(2, 48000, 16, samples));
    const AAFWave wave{2, 3000, 44, {}};
    const AAFWave shortWave{2, 2047, 44, {}}; // 4094 bytes: a small stream
    AAFCompoundFile file;
    const int storage = file.object(QStringLiteral("E"), 0x23, 0);
    file.stream(QStringLiteral("meta"), pattern(5000, 1), storage);
    file.stream(QStringLiteral("L"), AAFPCM{wav, wave, 2, 0}, storage);
    file.stream(QStringLiteral("R"), AAFPCM{wav, wave, 2, 1}, storage);
    file.stream(QStringLiteral("S"), AAFPCM{wav, shortWave, 2, 1}, storage);
    const QString path = dir.filePath(QStringLiteral("pcm.aaf"));
    file.write(path, {});

    QByteArray left, right;
    for (qsizetype k = 0; k < 3000; ++k) {
        left.append(samples.mid(4 * k, 2));
        right.append(samples.mid(4 * k + 2, 2));
    }
    const auto& e = file.entries();
    EXPECT_EQ(e[3].start, 0u); // L: sectors 0-1
    EXPECT_EQ(e[4].start, 2u); // R: sectors 2-3
    EXPECT_EQ(e[2].start, 4u); // meta after the audio
    const auto report = testkit::readOle(path);
    ASSERT_TRUE(report.ok) << report.error.toStdString();
    EXPECT_EQ(report.streams.value(QStringLiteral("E/L")), left);
    EXPECT_EQ(report.streams.value(QStringLiteral("E/R")), right);
    EXPECT_EQ(report.streams.value(QStringLiteral("E/S")), right.first(4094));
    EXPECT_EQ(report.streams.value(QStringLiteral("E/meta")), pattern(5000, 1));
}

TEST(CompoundFile, SameTreeGivesSameBytes)
{
    QTemporaryDir dir;
    const auto build = [&](const QString& name) {
        AAFCompoundFile file;
        const int s = file.object(QStringLiteral("Header-2"), 0x2F, 0);
        file.stream(QStringLiteral("properties"), pattern(100, 3), s);
        file.stream(QStringLiteral("big"), pattern(9000, 4), s);
        file.write(dir.filePath(name), {});
        return testkit::readFile(dir.filePath(name));
    };
    EXPECT_EQ(build(QStringLiteral("a.aaf")), build(QStringLiteral("b.aaf")));
}

TEST(CompoundFile, ReplacesAnExistingFileAndLeavesNothingElse)
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("x.aaf"));
    testkit::writeFile(path, "old");
    AAFCompoundFile file;
    file.write(path, {});
    EXPECT_EQ(testkit::readFile(path).size(), 12288);
    EXPECT_EQ(leftovers(dir.path()), QStringList{QStringLiteral("x.aaf")});
}

TEST(CompoundFile, FailuresLeaveTheDestinationAsItWas)
{
    QTemporaryDir dir;
    const QByteArray samples = pattern(2 * 70000, 9);
    const QString wav = dir.filePath(QStringLiteral("m.wav"));
    testkit::writeFile(wav, testkit::pcmWav(1, 48000, 16, samples));
    const QString path = dir.filePath(QStringLiteral("x.aaf"));
    testkit::writeFile(path, "old");

    // Cancelled while the audio is being written.
    {
        AAFCompoundFile file;
        file.stream(QStringLiteral("Data-2702"), AAFPCM{wav, AAFWave{2, 70000, 44, {}}, 1, 0}, 0);
        int polls = 0;
        EXPECT_THROW(file.write(path, [&polls] { return ++polls == 2; }), CancellationError);
    }
    // The WAV is shorter than its description.
    {
        AAFCompoundFile file;
        file.stream(QStringLiteral("Data-2702"), AAFPCM{wav, AAFWave{2, 70001, 44, {}}, 1, 0}, 0);
        try {
            file.write(path, {});
            ADD_FAILURE() << "no error";
        } catch (const AAFError& error) {
            EXPECT_EQ(error.kind(), AAFError::Kind::invalidWave);
        }
    }
    EXPECT_EQ(testkit::readFile(path), QByteArray("old"));
    EXPECT_EQ(leftovers(dir.path()), (QStringList{QStringLiteral("m.wav"), QStringLiteral("x.aaf")}));

    // An unwritable destination folder.
    AAFCompoundFile file;
    EXPECT_THROW(file.write(dir.filePath(QStringLiteral("missing/x.aaf")), {}), ArchiveError);
}

} // namespace
} // namespace tapegrove

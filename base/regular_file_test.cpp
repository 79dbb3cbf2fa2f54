#include "base/regular_file.h"

#include "base/errors.h"
#include "testing/error_text.h"
#include "testing/faulty_block_device.h"
#include "testing/non_regular_files.h"
#include "testing/qt_printers.h"

#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <cerrno>
#include <chrono>
#include <cstring>
#include <future>
#include <limits>
#include <vector>

#include <unistd.h>

namespace tapegrove {
namespace {

using testkit::errorOf;

QString writeBytes(const QString& path, const QByteArray& bytes)
{
    QFile file(path);
    EXPECT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(bytes);
    return path;
}

// Anything but a regular file is refused at once, with the file's name; a
// FIFO without a writer must not block the reader.
TEST(RegularFileTest, RefusesWhatIsNoRegularFileWithoutBlocking)
{
    QTemporaryDir dir;
    const QString fifo = dir.filePath(QStringLiteral("CD.vsmap"));
    testkit::makeFifo(fifo);
    const QString socket = dir.filePath(QStringLiteral("CD.ibq"));
    testkit::makeSocketNode(socket);

    const struct {
        const char* name;
        QString path;
        QString expected;
    } cases[] = {
        {"FIFO", fifo, QStringLiteral("CD.vsmap: não é um arquivo comum.")},
        {"folder", dir.path(), QFileInfo(dir.path()).fileName() + QStringLiteral(": não é um arquivo comum.")},
        {"character device", QStringLiteral("/dev/zero"), QStringLiteral("zero: não é um arquivo comum.")},
        {"socket (cannot be opened at all)", socket, QStringLiteral("CD.ibq: No such device or address")},
        {"missing", dir.filePath(QStringLiteral("nada.iso")), QStringLiteral("nada.iso: No such file or directory")},
    };
    for (const auto& c : cases) {
        // Run apart, so a blocking open fails the test instead of hanging it.
        auto result = std::async(std::launch::async, [&] { return errorOf([&] { RegularFile file(c.path); }); });
        ASSERT_EQ(result.wait_for(std::chrono::seconds(10)), std::future_status::ready) << c.name;
        EXPECT_EQ(result.get(), c.expected) << c.name;
    }
}

TEST(RegularFileTest, ReadsWholeFilesAndPrefixesWithinTheirLimits)
{
    QTemporaryDir dir;
    const QString path = writeBytes(dir.filePath(QStringLiteral("a.bin")), QByteArray("0123456789"));
    const RegularFile file(path);
    EXPECT_EQ(file.size(), 10);
    EXPECT_EQ(file.readAll(10), QByteArray("0123456789"));
    EXPECT_EQ(file.readPrefix(4), QByteArray("0123"));
    EXPECT_EQ(file.readPrefix(100), QByteArray("0123456789"));
    EXPECT_EQ(errorOf([&] { file.readAll(9); }), QStringLiteral("a.bin: arquivo grande demais (10 bytes)."));
}

// A file larger than the limit is refused from its size alone: a sparse file
// of 64 GiB is judged without a byte of it being read or allocated.
TEST(RegularFileTest, RefusesAnEnormousFileBeforeAllocating)
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("grupos.json"));
    testkit::makeSparseFile(path, std::int64_t{64} << 30);
    const RegularFile file(path);
    EXPECT_EQ(errorOf([&] { file.readAll(1 << 20); }),
              QStringLiteral("grupos.json: arquivo grande demais (68719476736 bytes)."));
    EXPECT_EQ(file.readPrefix(8), QByteArray(8, '\0'));
}

// A file that shrinks after it was opened gives what is left, never garbage.
TEST(RegularFileTest, AShrunkenFileGivesWhatIsLeft)
{
    QTemporaryDir dir;
    const QString path = writeBytes(dir.filePath(QStringLiteral("b.bin")), QByteArray(4096, 'x'));
    const RegularFile file(path);
    QFile::resize(path, 100);
    EXPECT_EQ(file.readPrefix(std::numeric_limits<std::int64_t>::max()), QByteArray(100, 'x'));
}

// A disk that fails far into a file: the bytes before the failure are no
// end of the file, so every read reports the system's error instead of
// passing a truncated file on. A prefix that stops before the failing
// sector is read as usual.
TEST(RegularFileTest, AReadErrorIsAnErrorNotTheEndOfTheFile)
{
    constexpr std::int64_t kSector = 2048;
    constexpr std::int64_t kSectors = 512; // 1 MiB: several kernel requests
    std::vector<char> contents(std::size_t(kSectors * kSector));
    for (std::size_t i = 0; i < contents.size(); ++i)
        contents[i] = char('a' + i % 23);
    for (const std::int64_t bad : {400, 0}) {
        SCOPED_TRACE(testing::Message() << "failing sector " << bad);
        std::string whyNot;
        const auto device = testkit::FaultyBlockDevice::create(contents, {bad}, whyNot);
        if (!device)
            GTEST_SKIP() << "cannot make a file with a failing sector here: " << whyNot;
        const RegularFile file(QString::fromStdString(device->file()));
        ASSERT_EQ(file.size(), kSectors * kSector);
        const QString error = QStringLiteral("disc: ") + QString::fromLocal8Bit(std::strerror(EIO));
        EXPECT_EQ(errorOf([&] { file.readPrefix(file.size()); }), error);
        EXPECT_EQ(errorOf([&] { file.readAll(file.size()); }), error);

        std::vector<char> into(contents.size());
        errno = 0;
        EXPECT_EQ(RegularFile::readAt(file.descriptor(), into.data(), file.size(), 0), -1);
        EXPECT_EQ(errno, EIO);
        if (bad > 0) {
            // What the fault needs: one plain read stops short before the error.
            const ssize_t got = ::pread(file.descriptor(), into.data(), into.size(), 0);
            EXPECT_GT(got, 0);
            EXPECT_LE(got, bad * kSector);
            const QByteArray prefix = file.readPrefix(bad * kSector);
            EXPECT_TRUE(prefix == QByteArray(contents.data(), qsizetype(bad * kSector)));
        }
    }
}

} // namespace
} // namespace tapegrove

#include "base/atomic_file.h"

#include "base/errors.h"
#include "testing/error_text.h"
#include "testing/file_fixtures.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <sys/resource.h>
#include <sys/stat.h>

#include <csignal>

namespace tapegrove {
namespace {

using testkit::folderEntries;
using testkit::readAll;
using testkit::writeFile;

TEST(AtomicFileTest, CreatesOrReplacesAndLeavesNoTemporary)
{
    for (const Durability durability : {Durability::Flushed, Durability::Unflushed}) {
        QTemporaryDir dir;
        const QString target = dir.filePath(QStringLiteral("grupos.json"));
        writeAtomically(target, "first", durability);
        EXPECT_EQ(readAll(target), QByteArray("first"));

        writeAtomically(target, "second, longer", durability);
        EXPECT_EQ(readAll(target), QByteArray("second, longer"));
        writeAtomically(target, "", durability);
        EXPECT_EQ(readAll(target), QByteArray());
        EXPECT_EQ(folderEntries(dir.path()), QStringList{QStringLiteral("grupos.json")});
    }
}

// A name as long as the file system allows is written too: the temporary
// beside it takes a shorter form of the name, cut on a whole character.
TEST(AtomicFileTest, TheLongestFileNamesAreWrittenToo)
{
    const QString names[] = {
        QString(251, QLatin1Char('a')) + QStringLiteral(".als"),
        QString::fromUtf8("कि").repeated(41) + QStringLiteral(".fcpxml"),      // 253 bytes
        QString::fromUtf8("\U0001D400").repeated(61) + QStringLiteral(".als"), // 248 bytes
    };
    for (const QString& name : names) {
        SCOPED_TRACE(name.toStdString());
        QTemporaryDir dir;
        const QString target = dir.filePath(name);
        writeAtomically(target, "data");
        EXPECT_EQ(readAll(target), QByteArray("data"));
        EXPECT_EQ(folderEntries(dir.path()), QStringList{name});
    }
}

TEST(AtomicFileTest, ReplacedFileKeepsItsMode)
{
    QTemporaryDir dir;
    const QString target = dir.filePath(QStringLiteral("a.vssession"));
    writeFile(target, "old");
    ASSERT_EQ(::chmod(QFile::encodeName(target).constData(), 0600), 0);
    writeAtomically(target, "new");
    struct stat info;
    ASSERT_EQ(::stat(QFile::encodeName(target).constData(), &info), 0);
    EXPECT_EQ(info.st_mode & 07777, 0600u);
    EXPECT_EQ(readAll(target), QByteArray("new"));
}

TEST(AtomicFileTest, FailedWriteLeavesTheOldFileAndNoTemporary)
{
    QTemporaryDir dir;
    const QString target = dir.filePath(QStringLiteral("nomes.json"));
    writeFile(target, "old");

    // A file-size limit makes the write itself fail, as a full disk would.
    struct rlimit saved;
    ASSERT_EQ(::getrlimit(RLIMIT_FSIZE, &saved), 0);
    const auto oldHandler = std::signal(SIGXFSZ, SIG_IGN);
    struct rlimit small = saved;
    small.rlim_cur = 4;
    ASSERT_EQ(::setrlimit(RLIMIT_FSIZE, &small), 0);
    const QString message = testkit::errorOf([&] { writeAtomically(target, "more than four bytes"); });
    ::setrlimit(RLIMIT_FSIZE, &saved);
    std::signal(SIGXFSZ, oldHandler);

    EXPECT_TRUE(message.startsWith(QStringLiteral("Falha ao gravar ") + target + QStringLiteral(": ")))
        << message.toStdString();
    EXPECT_EQ(readAll(target), QByteArray("old"));
    EXPECT_EQ(folderEntries(dir.path()), QStringList{QStringLiteral("nomes.json")});
}

TEST(AtomicFileTest, RefusalsNameThePathAndLeaveNothingBehind)
{
    QTemporaryDir dir;
    const QString inMissingFolder = dir.filePath(QStringLiteral("nada/a.json"));
    const QString createMessage = testkit::errorOf([&] { writeAtomically(inMissingFolder, "x"); });
    EXPECT_TRUE(createMessage.startsWith(QStringLiteral("Falha ao criar ") + dir.filePath(QStringLiteral("nada/."))))
        << createMessage.toStdString();

    // A folder in the way: the rename fails after the bytes were written.
    const QString folder = dir.filePath(QStringLiteral("pasta"));
    ASSERT_TRUE(QDir().mkpath(folder + QStringLiteral("/dentro")));
    const QString moveMessage = testkit::errorOf([&] { writeAtomically(folder, "x"); });
    EXPECT_TRUE(moveMessage.startsWith(QStringLiteral("Falha ao mover para ") + folder + QStringLiteral(": ")))
        << moveMessage.toStdString();
    EXPECT_EQ(folderEntries(dir.path()), QStringList{QStringLiteral("pasta")});
    EXPECT_EQ(folderEntries(folder), QStringList{QStringLiteral("dentro")});
}

} // namespace
} // namespace tapegrove

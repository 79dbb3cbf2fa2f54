#include "base/exclusive_file.h"

#include "base/errors.h"
#include "testing/error_text.h"
#include "testing/file_fixtures.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <unistd.h>

namespace tapegrove {
namespace {

using testkit::folderEntries;
using testkit::readAll;

TEST(ExclusiveFileTest, WritesHiddenPartialThenMovesIntoPlace)
{
    QTemporaryDir dir;
    const QString target = dir.filePath(QStringLiteral("a.wav"));
    ExclusiveFile file(dir.path());
    const QString name = QFileInfo(file.temporaryPath()).fileName();
    EXPECT_TRUE(name.startsWith(QLatin1Char('.')));
    EXPECT_TRUE(name.endsWith(QStringLiteral(".partial")));
    EXPECT_EQ(name.size(), 1 + 36 + 8);
    file.write("abc");
    file.write("def");
    EXPECT_FALSE(pathExists(target));
    file.commit(target, QStringLiteral("existe"));
    EXPECT_EQ(readAll(target), QByteArray("abcdef"));
    EXPECT_EQ(folderEntries(dir.path()), QStringList{QStringLiteral("a.wav")});
}

TEST(ExclusiveFileTest, LargeWritesArriveWholeAcrossSliceEdges)
{
    // Writes that end just before, on and past the 8 MiB slices the file
    // hands on to the disk, and one longer than a slice.
    QTemporaryDir dir;
    const QString target = dir.filePath(QStringLiteral("grande.wav"));
    QByteArray expected;
    ExclusiveFile file(dir.path());
    int seed = 0;
    for (const qsizetype size :
         {qsizetype{3}, (qsizetype{8} << 20) - 4, qsizetype{1}, qsizetype{5}, (qsizetype{9} << 20) + 7}) {
        QByteArray bytes(size, '\0');
        for (char& c : bytes)
            c = static_cast<char>(++seed * 31);
        file.write(bytes);
        expected += bytes;
    }
    file.commit(target, QStringLiteral("existe"));
    EXPECT_TRUE(readAll(target) == expected);
}

TEST(ExclusiveFileTest, NeverReplacesAndRemovesItsTemporary)
{
    QTemporaryDir dir;
    const QString target = dir.filePath(QStringLiteral("a.wav"));
    writeNewFile(target, "old", QStringLiteral("existe"));
    {
        ExclusiveFile file(dir.path());
        file.write("new");
        EXPECT_EQ(testkit::errorOf([&] { file.commit(target, QStringLiteral("Destino já existe: a.")); }),
                  QStringLiteral("Destino já existe: a."));
    }
    EXPECT_EQ(readAll(target), QByteArray("old"));
    EXPECT_EQ(folderEntries(dir.path()), QStringList{QStringLiteral("a.wav")});

    // A dangling symbolic link counts as an existing target too.
    const QString link = dir.filePath(QStringLiteral("b.wav"));
    ASSERT_EQ(::symlink("nowhere", QFile::encodeName(link).constData()), 0);
    EXPECT_TRUE(pathExists(link));
    EXPECT_EQ(testkit::errorOf([&] { writeNewFile(link, "x", QStringLiteral("existe")); }), QStringLiteral("existe"));
    ExclusiveFile file(dir.path());
    EXPECT_EQ(testkit::errorOf([&] { file.commit(link, QStringLiteral("existe")); }), QStringLiteral("existe"));
}

TEST(ExclusiveFileTest, AbandonedTemporaryIsRemoved)
{
    QTemporaryDir dir;
    try {
        ExclusiveFile file(dir.path());
        file.write("partial");
        throw CancellationError();
    } catch (const CancellationError&) {
    }
    EXPECT_TRUE(folderEntries(dir.path()).isEmpty());
}

TEST(ExclusiveFileTest, MissingFolderFailsWithItsPath)
{
    QTemporaryDir dir;
    const QString missing = dir.filePath(QStringLiteral("nao/existe"));
    const QString message = testkit::errorOf([&] { ExclusiveFile file(missing); });
    EXPECT_TRUE(message.startsWith(QStringLiteral("Falha ao criar ") + missing)) << message.toStdString();
}

} // namespace
} // namespace tapegrove

#include "base/helper_locator.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <cstdlib>
#include <vector>

namespace tapegrove {
namespace {

void makeFile(const QString& path, bool executable)
{
    QDir().mkpath(QFileInfo(path).path());
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write("#!/bin/sh\n");
    file.close();
    file.setPermissions(executable ? QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner
                                   : QFile::ReadOwner | QFile::WriteOwner);
}

TEST(HelperLocatorTest, FindsTheHelperInstalledOrInTheBuildTreeOnly)
{
    struct Case {
        const char* name;
        std::vector<const char*> executables;
        std::vector<const char*> plainFiles;
        std::vector<const char*> folders;
        const char* expected; // relative to the root; "" for none
    };
    const std::vector<Case> cases = {
        {"installed", {"libexec/tapegrove/discreader"}, {}, {}, "libexec/tapegrove/discreader"},
        {"build tree", {"discreader/discreader"}, {}, {}, "discreader/discreader"},
        {"installed wins over a build tree",
         {"libexec/tapegrove/discreader", "discreader/discreader"},
         {},
         {},
         "libexec/tapegrove/discreader"},
        {"not executable", {}, {"libexec/tapegrove/discreader", "discreader/discreader"}, {}, ""},
        {"a folder of that name", {}, {}, {"libexec/tapegrove/discreader", "discreader/discreader"}, ""},
        {"beside the application is not a place", {"bin/discreader", "bin/libexec/tapegrove/discreader"}, {}, {}, ""},
        {"nothing", {}, {}, {}, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        QTemporaryDir root;
        QDir(root.path()).mkpath(QStringLiteral("bin"));
        for (const char* path : c.executables)
            makeFile(root.filePath(QString::fromUtf8(path)), true);
        for (const char* path : c.plainFiles)
            makeFile(root.filePath(QString::fromUtf8(path)), false);
        for (const char* path : c.folders)
            QDir(root.path()).mkpath(QString::fromUtf8(path));
        const QString expected = *c.expected ? root.filePath(QString::fromUtf8(c.expected)) : QString();
        EXPECT_EQ(HelperLocator::discreader(root.filePath(QStringLiteral("bin"))), expected);
        // Also from a folder named with a trailing slash and "." parts.
        EXPECT_EQ(HelperLocator::discreader(root.path() + QStringLiteral("/./bin/")), expected);
    }
}

TEST(HelperLocatorTest, NeverLooksInPath)
{
    QTemporaryDir root;
    makeFile(root.filePath(QStringLiteral("onpath/discreader")), true);
    QDir(root.path()).mkpath(QStringLiteral("bin"));
    const QByteArray oldPath = qgetenv("PATH");
    qputenv("PATH", QFile::encodeName(root.filePath(QStringLiteral("onpath"))));
    const QString found = HelperLocator::discreader(root.filePath(QStringLiteral("bin")));
    qputenv("PATH", oldPath);
    EXPECT_EQ(found, QString());
}

} // namespace
} // namespace tapegrove

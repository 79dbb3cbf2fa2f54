#include "base/app_folders.h"

#include <QByteArray>
#include <QFileInfo>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace tapegrove {
namespace {

// Points one XDG variable at a temporary folder for the test's duration.
class XdgVariable {
public:
    explicit XdgVariable(const char* name)
        : m_name(name), m_saved(qgetenv(name)), m_had(qEnvironmentVariableIsSet(name))
    {
        qputenv(name, QFile::encodeName(m_dir.path()));
    }
    ~XdgVariable()
    {
        if (m_had)
            qputenv(m_name, m_saved);
        else
            qunsetenv(m_name);
    }
    QString path() const { return m_dir.path(); }

private:
    QTemporaryDir m_dir;
    const char* m_name;
    QByteArray m_saved;
    bool m_had;
};

TEST(AppFoldersTest, DataAndCacheLieInTheirOwnXdgFoldersAndAreCreated)
{
    const XdgVariable data("XDG_DATA_HOME");
    const XdgVariable cache("XDG_CACHE_HOME");
    const struct {
        QString (*folder)();
        QString root;
    } cases[] = {{AppFolders::data, data.path()}, {AppFolders::cache, cache.path()}};
    for (const auto& c : cases) {
        const QString expected = c.root + QStringLiteral("/Tapegrove");
        EXPECT_FALSE(QFileInfo::exists(expected));
        EXPECT_EQ(c.folder(), expected);
        EXPECT_TRUE(QFileInfo(expected).isDir());
        EXPECT_EQ(c.folder(), expected); // asking again finds it in place
    }
}

} // namespace
} // namespace tapegrove

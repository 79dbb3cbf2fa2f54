#include "model/group_store.h"

#include "model/grouping.h"
#include "model/store_file.h"
#include "testing/message_capture.h"
#include "testing/song_values.h"
#include "testing/non_regular_files.h"
#include "testing/user_folders.h"

#include <QDir>
#include <QFile>
#include <QJsonDocument>

#include <gtest/gtest.h>

namespace tapegrove {
namespace {

using testkit::event;
using testkit::song;
using testkit::vtrack;

QByteArray readAll(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

void writeAll(const QString& path, const QByteArray& bytes)
{
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(bytes);
}

TrackGroup group(const QString& id, QStringList members)
{
    return TrackGroup{id, QStringLiteral("nome ") + id, std::move(members), 7, 2, {}, true};
}

class GroupStoreTest : public ::testing::Test {
protected:
    testkit::UserFolders folders;
    MusicProject project = song(QStringLiteral("abc-3"), {vtrack(1, 1, {event(0, 10, 0, QStringLiteral("TAKE0001"))}),
                                                          vtrack(2, 1, {event(0, 10, 0, QStringLiteral("TAKE0002"))}),
                                                          vtrack(3, 2, {event(0, 10, 0, QStringLiteral("TAKE0003"))})});
};

TEST_F(GroupStoreTest, FileLivesInTheUserDataFolder)
{
    EXPECT_EQ(GroupStore::file(), folders.dataFolder() + QStringLiteral("/grupos.json"));
    EXPECT_TRUE(QDir(folders.dataFolder()).exists());
}

TEST_F(GroupStoreTest, SaveAndLoadRoundTripAndKeepOtherSongs)
{
    const GroupStore::Groups groups = {group(QStringLiteral("g1"), {QStringLiteral("2-1"), QStringLiteral("1-1")}),
                                       group(QStringLiteral("g2"), {QStringLiteral("3-2")})};
    GroupStore::save(groups, project);
    GroupStore::save({group(QStringLiteral("x"), {QStringLiteral("9-9")})}, QStringLiteral("other-0"));
    EXPECT_EQ(GroupStore::load(project), groups);
    EXPECT_EQ(GroupStore::loadAll().size(), 2u);
    EXPECT_TRUE(readAll(GroupStore::file()).contains("\n    ")); // indented
}

TEST_F(GroupStoreTest, EntryIsUsableOnlyWhenItCoversEveryVTrackOnce)
{
    struct Row {
        const char* what;
        std::vector<QStringList> members;
        bool usable;
    };
    const Row rows[] = {
        {"exact", {{QStringLiteral("1-1"), QStringLiteral("2-1")}, {QStringLiteral("3-2")}}, true},
        {"one twice",
         {{QStringLiteral("1-1"), QStringLiteral("2-1")}, {QStringLiteral("3-2"), QStringLiteral("1-1")}},
         false},
        {"one missing", {{QStringLiteral("1-1"), QStringLiteral("2-1")}}, false},
        {"a foreign one",
         {{QStringLiteral("1-1"), QStringLiteral("2-1")}, {QStringLiteral("3-2"), QStringLiteral("4-4")}},
         false},
        {"foreign instead of own", {{QStringLiteral("1-1"), QStringLiteral("2-1")}, {QStringLiteral("4-4")}}, false},
    };
    for (const Row& row : rows) {
        GroupStore::Groups groups;
        for (const QStringList& members : row.members)
            groups.push_back(group(members.join(QLatin1Char(',')), members));
        GroupStore::save(groups, project);
        EXPECT_EQ(GroupStore::load(project).has_value(), row.usable) << row.what;
    }
    EXPECT_FALSE(GroupStore::load(song(QStringLiteral("unknown-0"), {})));
}

TEST_F(GroupStoreTest, EmptyGroupsAreLeftOutButStayInTheFile)
{
    const GroupStore::Groups stored = {group(QStringLiteral("g1"), {QStringLiteral("1-1"), QStringLiteral("2-1")}),
                                       group(QStringLiteral("empty"), {}),
                                       group(QStringLiteral("g2"), {QStringLiteral("3-2")})};
    GroupStore::save(stored, project);
    const std::optional<GroupStore::Groups> loaded = GroupStore::load(project);
    ASSERT_TRUE(loaded);
    EXPECT_EQ(*loaded, (GroupStore::Groups{stored[0], stored[2]}));
    EXPECT_EQ(GroupStore::loadAll()[project.id].size(), 3u);

    // A song without V-Tracks: an empty list, or only empty groups, is a usable entry.
    const MusicProject silent = song(QStringLiteral("silent-0"), {});
    GroupStore::save({}, silent);
    EXPECT_EQ(GroupStore::load(silent), GroupStore::Groups());
    GroupStore::save({group(QStringLiteral("empty"), {})}, silent);
    EXPECT_EQ(GroupStore::load(silent), GroupStore::Groups());
}

TEST_F(GroupStoreTest, ForgetWritesCompactAndTheNextSaveIndentsAgain)
{
    GroupStore::save(Grouping::automatic(project), project);
    GroupStore::save(Grouping::automatic(project), QStringLiteral("other-1"));
    GroupStore::forget(project);
    const QByteArray compact = readAll(GroupStore::file());
    EXPECT_FALSE(compact.contains('\n'));
    EXPECT_FALSE(GroupStore::load(project));
    EXPECT_EQ(GroupStore::loadAll().count(QStringLiteral("other-1")), 1u);

    GroupStore::save(Grouping::automatic(project), project);
    EXPECT_TRUE(readAll(GroupStore::file()).contains("\n    "));
}

TEST_F(GroupStoreTest, DamagedFileIsKeptAsideBeforeTheNextWrite)
{
    struct Row {
        const char* what;
        QByteArray bytes;
    };
    const Row rows[] = {
        {"not JSON", QByteArrayLiteral("{\"abc-3\": [ {\"id\": ")},
        {"group without edited",
         QByteArrayLiteral("{\"keep-0\": [{\"id\": \"1-1\", \"name\": \"\", \"trackIDs\": [\"1-1\"], \"colorIndex\": 0,"
                           " \"simultaneousPasses\": 0, \"copiedTrackIDs\": []}]}")},
        {"not an object", QByteArrayLiteral("[1, 2]")},
    };
    for (const Row& row : rows) {
        QDir(folders.dataFolder()).removeRecursively();
        writeAll(GroupStore::file(), row.bytes);
        EXPECT_TRUE(GroupStore::loadAll().empty()) << row.what;
        EXPECT_FALSE(GroupStore::load(project)) << row.what;

        testkit::MessageCapture log;
        GroupStore::save(Grouping::automatic(project), project);
        const QStringList aside = QDir(folders.dataFolder()).entryList({QStringLiteral("grupos.json.*")}, QDir::Files);
        ASSERT_EQ(aside.size(), 1) << row.what;
        EXPECT_EQ(readAll(folders.dataFolder() + QLatin1Char('/') + aside.front()), row.bytes) << row.what;
        EXPECT_EQ(log.matching(aside.front()).size(), 1) << row.what;
        EXPECT_EQ(GroupStore::load(project), Grouping::automatic(project)) << row.what;
    }
}

// A store far beyond any real one, or a FIFO in its place, is damaged: it is
// neither read whole nor waited on, and is moved aside before the next write.
TEST_F(GroupStoreTest, EnormousOrSpecialFilesAreDamaged)
{
    const struct {
        const char* what;
        void (*plant)(const QString& path);
    } rows[] = {
        {"enormous", [](const QString& path) { testkit::makeSparseFile(path, StoreFile::kSizeLimit + 1); }},
        {"FIFO", [](const QString& path) { testkit::makeFifo(path); }},
    };
    for (const auto& row : rows) {
        QDir(folders.dataFolder()).removeRecursively();
        row.plant(GroupStore::file());
        EXPECT_TRUE(GroupStore::loadAll().empty()) << row.what;
        EXPECT_FALSE(GroupStore::load(project)) << row.what;

        testkit::MessageCapture log;
        GroupStore::save(Grouping::automatic(project), project);
        const QStringList aside =
            QDir(folders.dataFolder()).entryList({QStringLiteral("grupos.json.*")}, QDir::AllEntries | QDir::System);
        ASSERT_EQ(aside.size(), 1) << row.what;
        EXPECT_EQ(log.matching(aside.front()).size(), 1) << row.what;
        EXPECT_EQ(GroupStore::load(project), Grouping::automatic(project)) << row.what;
    }
}

TEST_F(GroupStoreTest, FailedWriteGoesToTheLog)
{
    // The data folder sits below a plain file, so nothing can be created there.
    const QString blocker = folders.root() + QStringLiteral("/blocker");
    writeAll(blocker, "x");
    qputenv("XDG_DATA_HOME", QFile::encodeName(blocker));
    testkit::MessageCapture log;
    GroupStore::save(Grouping::automatic(project), project);
    EXPECT_EQ(log.matching(QStringLiteral("Could not write")).size(), 1);
    EXPECT_TRUE(GroupStore::loadAll().empty());
}

} // namespace
} // namespace tapegrove

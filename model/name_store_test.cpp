#include "model/name_store.h"

#include "base/errors.h"
#include "model/group_store.h"
#include "testing/message_capture.h"
#include "testing/song_values.h"
#include "testing/user_folders.h"

#include <QDir>
#include <QFile>
#include <QJsonDocument>

#include <gtest/gtest.h>

namespace tapegrove {
namespace {

using testkit::song;
using testkit::vtrack;

QJsonObject fileObject()
{
    QFile file(NameStore::file());
    return file.open(QIODevice::ReadOnly) ? QJsonDocument::fromJson(file.readAll()).object() : QJsonObject();
}

class NameStoreTest : public ::testing::Test {
protected:
    testkit::UserFolders folders;
};

TEST_F(NameStoreTest, LivesBesideTheGroupStore)
{
    EXPECT_EQ(QFileInfo(NameStore::file()).dir(), QFileInfo(GroupStore::file()).dir());
    EXPECT_EQ(QFileInfo(NameStore::file()).fileName(), QStringLiteral("nomes.json"));
}

TEST_F(NameStoreTest, EmptyNamesRemoveTheEntryAndAnEmptySongNameIsKept)
{
    SavedNames names{QStringLiteral("Balada"), {{QStringLiteral("1-1"), QStringLiteral("Voz")}}};
    NameStore::save(names, QStringLiteral("s-0"));
    NameStore::save(SavedNames{QStringLiteral("Outra"), {}}, QStringLiteral("s-1"));
    EXPECT_EQ(NameStore::load(QStringLiteral("s-0")), names);

    NameStore::save(SavedNames{QString(), {}}, QStringLiteral("s-0"));
    EXPECT_FALSE(fileObject().contains(QStringLiteral("s-0")));
    EXPECT_TRUE(fileObject().contains(QStringLiteral("s-1")));
    EXPECT_EQ(NameStore::load(QStringLiteral("s-0")), SavedNames());

    NameStore::save(SavedNames{QString(), {{QStringLiteral("2-1"), QStringLiteral("Baixo")}}}, QStringLiteral("s-0"));
    const QJsonObject entry = fileObject()[QStringLiteral("s-0")].toObject();
    EXPECT_EQ(entry[QStringLiteral("song")], QJsonValue(QString()));
    EXPECT_TRUE(entry.contains(QStringLiteral("song")));

    NameStore::save(SavedNames{std::nullopt, {{QStringLiteral("2-1"), QStringLiteral("Baixo")}}},
                    QStringLiteral("s-0"));
    EXPECT_FALSE(fileObject()[QStringLiteral("s-0")].toObject().contains(QStringLiteral("song")));
}

TEST_F(NameStoreTest, SavedNamesJsonNeedsTracks)
{
    EXPECT_THROW(savedNamesFromJson(QJsonObject{{QStringLiteral("song"), QStringLiteral("x")}}), ArchiveError);
    EXPECT_THROW(savedNamesFromJson(QJsonObject{{QStringLiteral("tracks"), QJsonObject{{QStringLiteral("1-1"), 3}}}}),
                 ArchiveError);
    const SavedNames names = savedNamesFromJson(QJsonObject{{QStringLiteral("tracks"), QJsonObject{}}});
    EXPECT_TRUE(names.isEmpty());
    EXPECT_FALSE(names.song);
}

TEST_F(NameStoreTest, ApplyKeepsTheRecorderNameAndSetsTheSavedOnes)
{
    MusicProject read = song(QStringLiteral("s-0"), {vtrack(1, 1, {}), vtrack(2, 1, {}), vtrack(3, 1, {})});
    read.name = QStringLiteral("DEMO 1");

    MusicProject fresh = NameStore::apply(read);
    EXPECT_EQ(fresh.name, QStringLiteral("DEMO 1"));
    EXPECT_EQ(fresh.vsName, QStringLiteral("DEMO 1"));

    NameStore::save(SavedNames{QStringLiteral("Balada"),
                               {{QStringLiteral("1-1"), QStringLiteral("Voz")}, {QStringLiteral("2-1"), QString()}}},
                    read.id);
    read.tracks[2].name = QStringLiteral("nome antigo");
    MusicProject named = NameStore::apply(read);
    EXPECT_EQ(named.name, QStringLiteral("Balada"));
    EXPECT_EQ(named.vsName, QStringLiteral("DEMO 1"));
    EXPECT_EQ(named.tracks[0].name, QStringLiteral("Voz"));
    EXPECT_FALSE(named.tracks[1].name); // saved empty
    EXPECT_FALSE(named.tracks[2].name); // not in the store
    EXPECT_EQ(named.tracks[0].events, read.tracks[0].events);

    // Applied again after the saved name went away: the recorder's name returns.
    NameStore::save(SavedNames{std::nullopt, {{QStringLiteral("1-1"), QStringLiteral("Voz")}}}, read.id);
    EXPECT_EQ(NameStore::apply(named).name, QStringLiteral("DEMO 1"));
}

TEST_F(NameStoreTest, DamagedFileIsKeptAsideAndLogged)
{
    QDir().mkpath(folders.dataFolder());
    {
        QFile file(NameStore::file());
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write("{\"s-9\": {\"song\": \"Perdida\"}}"); // no "tracks"
    }
    EXPECT_TRUE(NameStore::loadAll().empty());
    testkit::MessageCapture log;
    NameStore::save(SavedNames{QStringLiteral("Nova"), {}}, QStringLiteral("s-0"));
    const QStringList aside = QDir(folders.dataFolder()).entryList({QStringLiteral("nomes.json.*")}, QDir::Files);
    ASSERT_EQ(aside.size(), 1);
    EXPECT_FALSE(log.matching(aside.front()).isEmpty());
    EXPECT_EQ(NameStore::loadAll().size(), 1u);
}

} // namespace
} // namespace tapegrove

#include "model/tapegrove_model.h"

#include "model/group_store.h"
#include "model/name_store.h"
#include "model/session_file.h"
#include "testing/backup_builder.h"
#include "testing/fake_services.h"
#include "testing/image_files.h"
#include "testing/model_internals.h"
#include "testing/model_songs.h"
#include "testing/non_regular_files.h"
#include "testing/qt_printers.h"
#include "testing/record_builders.h"
#include "testing/user_folders.h"

#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTemporaryDir>
#include <QThreadPool>

#include <gtest/gtest.h>

#include <sys/inotify.h>
#include <unistd.h>

namespace tapegrove {
namespace {

using testkit::BackupBuilder;
using testkit::backupWithSongs;
using testkit::FakeModel;
using testkit::ImageFile;
using testkit::ImageKind;
using testkit::songNames;

QJsonObject fileObject(const QString& path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return {};
    return QJsonDocument::fromJson(file.readAll()).object();
}

class SessionTest : public ::testing::Test {
protected:
    ~SessionTest() override { QThreadPool::globalInstance()->waitForDone(); }

    QString image(const QString& folder, const QStringList& songs)
    {
        return testkit::writeImage(dir.path() + QLatin1Char('/') + folder, backupWithSongs(songs),
                                   ImageFile{ImageKind::Iso, QStringLiteral("CD"), {}, false, 0});
    }
    void loadAndWait(const QStringList& paths)
    {
        model->load(paths);
        ASSERT_TRUE(testkit::waitUntil([&] { return !model->busy(); }));
    }
    void openAndWait(const QString& path)
    {
        model->openSession(path);
        ASSERT_TRUE(testkit::waitUntil([&] { return !model->busy(); }));
    }
    QString id(int index) const { return model->choices().at(static_cast<std::size_t>(index)).id(); }
    QString sessionPath(const QString& name = QStringLiteral("s.vssession")) const
    {
        return dir.path() + QLatin1Char('/') + name;
    }

    testkit::UserFolders folders;
    QTemporaryDir dir;
    FakeModel model;
};

TEST_F(SessionTest, SavingWritesTheListedSongsAndOpeningRestoresThem)
{
    const QString first = image(QStringLiteral("a"), {QStringLiteral("ALFA"), QStringLiteral("BETA")});
    const QString second = image(QStringLiteral("b"), {QStringLiteral("GAMA")});
    loadAndWait({first, second});
    ASSERT_EQ(model->choices().size(), 3u);
    const QString outside = QStringLiteral("fora-0");
    GroupStore::save({TrackGroup{"F", "Fora", {"1-1"}, 0, 0, {}, true}}, outside);
    NameStore::save(SavedNames{QStringLiteral("Fora"), {}}, outside);

    model->setSelectedProject(id(1));
    model->loadGroups();
    model->rename(model->groups().front().id, QStringLiteral("Guitarras"));
    model->renameTrack(QStringLiteral("2-1"), QStringLiteral("Baixo"));
    model->editMixerChannel(0, [](MixerChannel& c) { c.decibels = -6.0f; });
    MixerState invalid;
    invalid.channels.pop_back();
    MixerStateMap states = model->mixerStates();
    states[id(2)] = invalid;
    testkit::internals(*model).mixerWiring().setMixerStates(states);
    const QString ableton = dir.path() + QStringLiteral("/live");
    QDir().mkpath(ableton);
    model->setAbletonDestination(ableton);
    model->setJoinStereo(false);

    model.panels->willSaveAs(sessionPath());
    model->saveSession(false);
    ASSERT_EQ(model.panels->savesShown.size(), 1u);
    const SavePanelOptions& panel = model.panels->savesShown.front();
    EXPECT_EQ(panel.title, QStringLiteral("Salvar sessão"));
    EXPECT_EQ(panel.message, QStringLiteral("Guarda as imagens abertas, os grupos, os nomes e as pastas escolhidas."));
    EXPECT_EQ(panel.proposedName, QStringLiteral("BETA.vssession"));
    EXPECT_EQ(panel.folder, ableton);
    EXPECT_EQ(panel.extensions, QStringList{"vssession"});
    EXPECT_EQ(model->sessionURL(), sessionPath());
    EXPECT_FALSE(model->sessionDirty());
    EXPECT_EQ(model->status(), QStringLiteral("Sessão salva: s.vssession"));
    EXPECT_TRUE(model->log().endsWith(QStringLiteral("Sessão salva: ") + sessionPath() + QLatin1Char('\n')));

    const QJsonObject saved = fileObject(sessionPath());
    EXPECT_EQ(saved.keys(), (QStringList{"abletonDestination", "groups", "images", "joinStereo", "mixers", "names",
                                         "selected", "version"}));
    EXPECT_EQ(saved.value(QLatin1String("images")).toArray(), QJsonArray({first, second})); // each image once
    EXPECT_EQ(saved.value(QLatin1String("groups")).toObject().keys(), QStringList{id(1)});
    EXPECT_EQ(saved.value(QLatin1String("names")).toObject().keys(), QStringList{id(1)});
    EXPECT_EQ(saved.value(QLatin1String("mixers")).toObject().keys(), QStringList{id(1)}); // the invalid one left out
    const GroupList groups = model->groups();
    const MixerState mix = model->mixerStates().at(id(1));
    const QString selected = id(1);

    // Another user state, then the session comes back.
    model->setJoinStereo(true);
    GroupStore::forget(model->choices()[1].project);
    openAndWait(sessionPath());
    EXPECT_EQ(songNames(*model), (QStringList{"ALFA", "BETA", "GAMA"}));
    EXPECT_EQ(model->selectedProject(), selected);
    model->loadGroups();
    EXPECT_EQ(model->groups(), groups);
    EXPECT_EQ(model->track(QStringLiteral("2-1"))->name, QStringLiteral("Baixo"));
    EXPECT_EQ(model->mixerStates(), (MixerStateMap{{selected, mix}}));
    EXPECT_FALSE(model->joinStereo());
    EXPECT_EQ(model->sessionURL(), sessionPath());
    EXPECT_FALSE(model->sessionDirty());
    EXPECT_TRUE(model->log().contains(QStringLiteral("Sessão aberta: ") + sessionPath() + QLatin1Char('\n')));
    // Entries of songs outside the session stay in the stores.
    EXPECT_EQ(GroupStore::loadAll().count(outside), 1u);
    EXPECT_EQ(NameStore::load(outside).song, QStringLiteral("Fora"));

    // A plain save now writes to the opened file without asking; merging
    // does not mark the session, renaming does.
    model->merge(model->groups().back().id, model->groups().front().id);
    EXPECT_FALSE(model->sessionDirty());
    model->rename(model->groups().front().id, QStringLiteral("Tudo"));
    EXPECT_TRUE(model->sessionDirty());
    model->saveSession(false);
    EXPECT_EQ(model.panels->savesShown.size(), 1u);
    EXPECT_FALSE(model->sessionDirty());
}

TEST_F(SessionTest, AJoinedMultiDiscBackupIsSavedWithEveryDisc)
{
    const QByteArray backup = backupWithSongs({QStringLiteral("LONGA"), QStringLiteral("OUTRA")});
    const std::int64_t pages = (backup.size() + 32767) / 32768;
    const QStringList discs =
        testkit::writeDiscSet(dir.path(), testkit::splitAcrossDiscs(backup, pages / 2 + 2), ImageKind::IsoBuster);
    ASSERT_EQ(discs.size(), 2);
    loadAndWait(discs);
    ASSERT_EQ(songNames(*model), (QStringList{"LONGA", "OUTRA"}));
    model.panels->willSaveAs(sessionPath());
    model->saveSession(true);
    EXPECT_EQ(fileObject(sessionPath()).value(QLatin1String("images")).toArray(), QJsonArray({discs[0], discs[1]}));

    openAndWait(sessionPath());
    EXPECT_EQ(songNames(*model), (QStringList{"LONGA", "OUTRA"}));
    EXPECT_TRUE(model->pendingVolumes().empty());
}

TEST_F(SessionTest, SavingWithoutSongsOrWithoutAFileWritesNothing)
{
    model->saveSession(true);
    EXPECT_EQ(model->status(), QStringLiteral("Nada para salvar: a lista está vazia."));
    EXPECT_TRUE(model.panels->savesShown.empty());

    loadAndWait({image(QStringLiteral("um"), {QStringLiteral("ALFA")})});
    model->setSelectedProject(std::nullopt);
    model->saveSession(false); // the panel is cancelled
    ASSERT_EQ(model.panels->savesShown.size(), 1u);
    EXPECT_EQ(model.panels->savesShown.front().proposedName, QStringLiteral("Sessão VS.vssession"));
    EXPECT_FALSE(model->sessionURL());
    EXPECT_TRUE(QDir(dir.path()).entryList({QStringLiteral("*.vssession")}).isEmpty());

    model.panels->willSaveAs(sessionPath());
    model->saveSession(false);
    EXPECT_FALSE(fileObject(sessionPath()).contains(QLatin1String("selected")));
}

TEST_F(SessionTest, SavingCapturesTheMixersLiveStateAndTheSelectedGroups)
{
    loadAndWait({image(QStringLiteral("um"), {QStringLiteral("ALFA")})});
    model->loadGroups();
    model->prepareMixer(false);
    model.mixer->completePreparation();
    MixerState live = model.mixer->state();
    live.masterDB = -4.0f;
    model.mixer->setState(live);
    model->saveSession(true); // cancelled, yet both are kept
    EXPECT_EQ(model->mixerStates().at(id(0)), live);
    EXPECT_EQ(GroupStore::load(model->choices()[0].project), model->groups());
}

// The session stays as it was, and the failure is said where the user looks.
TEST_F(SessionTest, AFailedWriteLeavesTheSessionAsItWas)
{
    loadAndWait({image(QStringLiteral("um"), {QStringLiteral("ALFA")})});
    testkit::internals(*model).sessions().setSessionDirty(true);
    model.panels->willSaveAs(dir.path() + QStringLiteral("/sem-pasta/s.vssession"));
    model->saveSession(true);
    EXPECT_TRUE(model->status().startsWith(QStringLiteral("ERRO ao salvar a sessão: Falha ao criar ")))
        << model->status().toStdString();
    EXPECT_TRUE(model->log().endsWith(model->status() + QLatin1Char('\n')));
    EXPECT_FALSE(model->sessionURL());
    EXPECT_TRUE(model->sessionDirty());
}

// The proposed name is cleaned as an exported project's is: a title with a
// "/" is no folder path, and a long one fits a file name with its extension.
TEST_F(SessionTest, TheProposedNameIsASafeFileName)
{
    loadAndWait({image(QStringLiteral("um"), {QStringLiteral("ALFA")})});
    model->setSelectedProject(id(0));
    const QString bold = QString::fromUtf8("\U0001D400");
    const QString accents = QStringLiteral("a") + QString::fromUtf8("\u0301").repeated(200);
    const struct {
        QString title;
        QString proposed;
    } cases[] = {
        {QStringLiteral("AC/DC"), QStringLiteral("AC-DC.vssession")},
        {QStringLiteral("Ensaio 3: voz"), QStringLiteral("Ensaio 3_ voz.vssession")},
        {QStringLiteral(".."), QStringLiteral("__.vssession")},
        {bold.repeated(70), bold.repeated(61) + QStringLiteral(".vssession")},
        {accents, QStringLiteral("a") + QString::fromUtf8("\u0301").repeated(122) + QStringLiteral(".vssession")},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.title.toStdString());
        model->renameSong(id(0), c.title);
        model->saveSession(true); // cancelled
        EXPECT_EQ(model.panels->savesShown.back().proposedName, c.proposed);
    }

    model.panels->willSaveAs(dir.path() + QLatin1Char('/') + model.panels->savesShown.front().proposedName);
    model->saveSession(true);
    EXPECT_EQ(model->status(), QStringLiteral("Sessão salva: AC-DC.vssession"));
}

TEST_F(SessionTest, AnUnreadableSessionChangesNothing)
{
    loadAndWait({image(QStringLiteral("um"), {QStringLiteral("ALFA")})});
    const struct {
        const char* name;
        QByteArray bytes;
    } files[] = {
        {"quebrada.vssession", QByteArray("{\"version\": 2, \"images\": [")},
        {"sem-nomes.vssession", QByteArray("{\"version\": 2, \"images\": [], \"groups\": {}}")},
        {"lista.vssession", QByteArray("[]")},
    };
    for (const auto& file : files) {
        testkit::writeFile(sessionPath(QString::fromLatin1(file.name)), file.bytes);
        model->openSession(sessionPath(QString::fromLatin1(file.name)));
    }
    model->openSession(sessionPath(QStringLiteral("ausente.vssession")));
    // Far beyond what a session holds, and a FIFO: refused without reading or blocking.
    testkit::makeSparseFile(sessionPath(QStringLiteral("enorme.vssession")), std::int64_t{8} << 30);
    model->openSession(sessionPath(QStringLiteral("enorme.vssession")));
    testkit::makeFifo(sessionPath(QStringLiteral("fifo.vssession")));
    model->openSession(sessionPath(QStringLiteral("fifo.vssession")));
    EXPECT_EQ(model->log().count(QStringLiteral("ERRO ao abrir a sessão: ")), 6);
    EXPECT_TRUE(model->log().contains(
        QStringLiteral("ERRO ao abrir a sessão: enorme.vssession: arquivo grande demais (8589934592 bytes).")));
    EXPECT_TRUE(
        model->log().contains(QStringLiteral("ERRO ao abrir a sessão: fifo.vssession: não é um arquivo comum.")));
    EXPECT_EQ(songNames(*model), QStringList{"ALFA"});
    EXPECT_FALSE(model->sessionURL());
}

TEST_F(SessionTest, OpeningWithMissingImagesKeepsWhatItCan)
{
    const QString gone = dir.path() + QStringLiteral("/hd/CD.iso");
    const QString folder = dir.path() + QStringLiteral("/saida");
    QDir().mkpath(folder);
    MixerState bad;
    bad.channels[0].vtrack = 17;
    QJsonObject mixers{{QStringLiteral("s-1"), toJson(MixerState())}, {QStringLiteral("s-2"), toJson(bad)}};
    const QJsonObject session{
        {QStringLiteral("version"), 1},
        {QStringLiteral("images"), QJsonArray({gone})},
        {QStringLiteral("groups"), QJsonObject()},
        {QStringLiteral("names"), QJsonObject()},
        {QStringLiteral("selected"), QStringLiteral("s-1")},
        {QStringLiteral("destination"), folder},
        {QStringLiteral("abletonDestination"), QStringLiteral("relativa/pasta")},
        {QStringLiteral("mixers"), mixers},
    };
    testkit::writeFile(sessionPath(), QJsonDocument(session).toJson());
    model->setAbletonDestination(dir.path());
    model->openSession(sessionPath());
    EXPECT_TRUE(model->choices().empty());
    EXPECT_FALSE(model->busy());
    EXPECT_EQ(model->mixerStates(), (MixerStateMap{{QStringLiteral("s-1"), MixerState()}}));
    EXPECT_EQ(model->pendingSelection(), QStringLiteral("s-1"));
    EXPECT_EQ(model->sessionURL(), sessionPath());
    EXPECT_FALSE(model->sessionDirty());
    EXPECT_EQ(model->destination(), folder);
    EXPECT_EQ(model->abletonDestination(), dir.path()); // not a folder here: kept
    EXPECT_EQ(model->log(),
              QStringLiteral("Imagens não encontradas (HD desconectado?):\n  ") + gone
                  + QStringLiteral("\nPasta da sessão ignorada (não é uma pasta existente): relativa/pasta\n"
                                   "Sessão aberta: ")
                  + sessionPath() + QLatin1Char('\n'));
}

TEST_F(SessionTest, OpeningWhileBusyIsIgnored)
{
    testkit::writeFile(sessionPath(), QByteArray("{\"version\":2,\"images\":[],\"groups\":{},\"names\":{}}"));
    testkit::internals(*model).jobStatus().setBusy(true);
    model->openSession(sessionPath());
    EXPECT_FALSE(model->sessionURL());
    EXPECT_TRUE(model->log().isEmpty());

    testkit::internals(*model).jobStatus().setBusy(false);
    model.panels->willChoose({sessionPath()});
    model->openSession();
    EXPECT_EQ(model.panels->shown.back().title, QStringLiteral("Abrir sessão"));
    EXPECT_EQ(model->sessionURL(), sessionPath());
}

// The files in a folder that see `counted` (inotify's IN_* bits), until it
// goes away. The kernel merges identical events that follow each other
// unread, so `between` names events that come between two of them (a close
// after an open, a temporary moved away before a file moves in) and keep
// each one apart.
class FileEvents {
public:
    FileEvents(const QString& folder, std::uint32_t counted, std::uint32_t between)
        : m_fd(::inotify_init1(IN_NONBLOCK | IN_CLOEXEC)), m_counted(counted)
    {
        if (m_fd >= 0)
            ::inotify_add_watch(m_fd, QFile::encodeName(folder).constData(), counted | between);
    }
    ~FileEvents()
    {
        if (m_fd >= 0)
            ::close(m_fd);
    }
    bool watching() const { return m_fd >= 0; }
    // The names of the counted events since the last call, in order.
    QStringList take()
    {
        QStringList names;
        alignas(inotify_event) char buffer[1 << 16];
        ssize_t got;
        while ((got = ::read(m_fd, buffer, sizeof buffer)) > 0) {
            for (ssize_t at = 0; at < got;) {
                const auto* event = reinterpret_cast<const inotify_event*>(buffer + at);
                if (event->len > 0 && (event->mask & m_counted) != 0)
                    names.append(QFile::decodeName(event->name));
                at += static_cast<ssize_t>(sizeof(inotify_event) + event->len);
            }
        }
        return names;
    }

private:
    int m_fd;
    std::uint32_t m_counted;
};

TEST_F(SessionTest, OpeningASessionWritesEachStoreOnceWhateverTheNumberOfSongs)
{
    // A song outside the session keeps its entries; one whose names the session empties loses them.
    GroupStore::save({TrackGroup{"F", "Fora", {"1-1"}, 0, 0, {}, true}}, QStringLiteral("fora"));
    NameStore::save(SavedNames{QStringLiteral("Fora"), {}}, QStringLiteral("fora"));
    NameStore::save(SavedNames{QStringLiteral("Velho"), {}}, QStringLiteral("song-0"));

    constexpr int kSongs = 2000;
    SessionFile session;
    for (int i = 0; i < kSongs; ++i) {
        const QString id = QStringLiteral("song-%1").arg(i);
        session.groups[id] = {TrackGroup{"G", QStringLiteral("Grupo %1").arg(i), {"1-1"}, 0, 0, {}, true}};
        session.names[id] = i == 0 ? SavedNames() : SavedNames{QStringLiteral("Música %1").arg(i), {{"1-1", "Voz"}}};
    }
    testkit::writeFile(sessionPath(), QJsonDocument(toJson(session)).toJson());

    // Every atomic write ends by renaming its temporary into place.
    FileEvents replaced(folders.dataFolder(), IN_MOVED_TO, IN_MOVED_FROM);
    ASSERT_TRUE(replaced.watching());
    model->openSession(sessionPath());
    EXPECT_EQ(model->sessionURL(), sessionPath());
    QStringList stores = replaced.take();
    stores.sort();
    EXPECT_EQ(stores, (QStringList{"grupos.json", "nomes.json"}));

    const std::map<QString, GroupStore::Groups> groups = GroupStore::loadAll();
    const std::map<QString, SavedNames> names = NameStore::loadAll();
    EXPECT_EQ(groups.size(), std::size_t{kSongs + 1});
    EXPECT_EQ(groups.at(QStringLiteral("song-1999")).front().name, QStringLiteral("Grupo 1999"));
    EXPECT_EQ(groups.at(QStringLiteral("fora")).front().name, QStringLiteral("Fora"));
    EXPECT_EQ(names.size(), std::size_t{kSongs}); // song-0 left, "fora" kept
    EXPECT_EQ(names.count(QStringLiteral("song-0")), 0u);
    EXPECT_EQ(names.at(QStringLiteral("song-1999")).song, QStringLiteral("Música 1999"));
    EXPECT_EQ(names.at(QStringLiteral("fora")).song, QStringLiteral("Fora"));

    // A session without groups or names leaves both stores alone.
    testkit::writeFile(sessionPath(QStringLiteral("vazia.vssession")),
                       QByteArray("{\"version\":2,\"images\":[],\"groups\":{},\"names\":{}}"));
    model->openSession(sessionPath(QStringLiteral("vazia.vssession")));
    EXPECT_EQ(model->sessionURL(), sessionPath(QStringLiteral("vazia.vssession")));
    EXPECT_TRUE(replaced.take().isEmpty());
}

TEST_F(SessionTest, OpeningASessionReadsTheNameStoreOnceForAllItsSongs)
{
    QStringList songs;
    for (int i = 0; i < 40; ++i)
        songs.append(QStringLiteral("SONG %1").arg(i));
    const QString first = image(QStringLiteral("a"), songs.mid(0, 20));
    const QString second = image(QStringLiteral("b"), songs.mid(20));
    loadAndWait({first, second});
    ASSERT_EQ(model->choices().size(), 40u);
    model->renameSong(id(39), QStringLiteral("Última"));
    model.panels->willSaveAs(sessionPath());
    model->saveSession(false);

    FileEvents opened(folders.dataFolder(), IN_OPEN, IN_CLOSE);
    ASSERT_TRUE(opened.watching());
    openAndWait(sessionPath());
    ASSERT_EQ(model->choices().size(), 40u);
    EXPECT_EQ(model->choices().back().project.name, QStringLiteral("Última"));
    // Once to merge the session's names, once to name the listed songs.
    EXPECT_EQ(opened.take().count(QStringLiteral("nomes.json")), 2);
}

} // namespace
} // namespace tapegrove

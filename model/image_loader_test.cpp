#include "model/tapegrove_model.h"

#include "model/name_store.h"
#include "testing/backup_builder.h"
#include "testing/fake_services.h"
#include "testing/image_files.h"
#include "testing/model_internals.h"
#include "testing/model_songs.h"
#include "testing/qt_printers.h"
#include "testing/record_builders.h"
#include "testing/user_folders.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSettings>
#include <QTemporaryDir>
#include <QThreadPool>

#include <gtest/gtest.h>

namespace tapegrove {
namespace {

using testkit::BackupBuilder;
using testkit::FakeModel;
using testkit::ImageFile;
using testkit::ImageKind;

using testkit::backupWithSongs;
using testkit::songNames;

class ImageLoadingTest : public ::testing::Test {
protected:
    // Joins the pool's threads, so that the per-thread state OpenSSL keeps for
    // hashing is released before the process ends (and the leak check runs).
    ~ImageLoadingTest() override { QThreadPool::globalInstance()->waitForDone(); }

    // Loads and waits for the result step.
    void loadAndWait(const QStringList& paths)
    {
        model->load(paths);
        ASSERT_TRUE(testkit::waitUntil([&] { return !model->busy(); }));
    }

    QString image(const QString& folder, const QByteArray& backup, ImageKind kind = ImageKind::Iso)
    {
        return testkit::writeImage(dir.path() + QLatin1Char('/') + folder, backup,
                                   ImageFile{kind, QStringLiteral("CD"), {}, kind != ImageKind::Iso, 0});
    }

    testkit::UserFolders folders;
    QTemporaryDir dir;
    FakeModel model;
};

TEST_F(ImageLoadingTest, DataFilesFollowTheGivenExtensions)
{
    const QString base = dir.path() + QStringLiteral("/CD");
    EXPECT_EQ(ImageLoader::acceptedPaths({base + QStringLiteral(".txt"), base + QStringLiteral(".IBP"),
                                          base + QStringLiteral(".wav"), base + QStringLiteral(".cue")}),
              (QStringList{base + QStringLiteral(".IBP"), base + QStringLiteral(".cue")}));
    const QString upperOnly = dir.path() + QStringLiteral("/upper/CD");
    const QString bothCases = dir.path() + QStringLiteral("/both/CD");
    QDir().mkpath(dir.path() + QStringLiteral("/upper"));
    QDir().mkpath(dir.path() + QStringLiteral("/both"));
    for (const QString& file :
         {upperOnly + QStringLiteral(".IBQ"), upperOnly + QStringLiteral(".VSIMG"), upperOnly + QStringLiteral(".ISO"),
          bothCases + QStringLiteral(".IBQ"), bothCases + QStringLiteral(".ibq")}) {
        QFile created(file);
        ASSERT_TRUE(created.open(QIODevice::WriteOnly));
    }
    struct Row {
        QStringList given;
        QStringList read;
    };
    const Row rows[] = {
        {{base + QStringLiteral(".ibp"), base + QStringLiteral(".ibq")}, {base + QStringLiteral(".ibq")}},
        {{base + QStringLiteral(".ibp")}, {base + QStringLiteral(".ibq")}},
        {{base + QStringLiteral(".vsmap")}, {base + QStringLiteral(".vsimg")}},
        {{base + QStringLiteral(".cue")}, {base + QStringLiteral(".iso")}},
        // The archive's partner rule: the lower-case partner when both or
        // neither exist, the upper-case one when only it exists.
        {{base + QStringLiteral(".IBP")}, {base + QStringLiteral(".ibq")}},
        {{upperOnly + QStringLiteral(".IBP")}, {upperOnly + QStringLiteral(".IBQ")}},
        {{bothCases + QStringLiteral(".IBP")}, {bothCases + QStringLiteral(".ibq")}},
        {{upperOnly + QStringLiteral(".VSMAP")}, {upperOnly + QStringLiteral(".VSIMG")}},
        {{upperOnly + QStringLiteral(".CUE")}, {upperOnly + QStringLiteral(".ISO")}},
        {{dir.path() + QStringLiteral("/b/CD.iso"), dir.path() + QStringLiteral("/a/x/../CD.iso")},
         {dir.path() + QStringLiteral("/a/CD.iso"), dir.path() + QStringLiteral("/b/CD.iso")}},
    };
    for (const Row& row : rows)
        EXPECT_EQ(ImageLoader::dataFiles(row.given), row.read) << row.given.join(QLatin1Char(' ')).toStdString();
}

TEST_F(ImageLoadingTest, LoadsSongsAndReportsThem)
{
    const QString path =
        image(QStringLiteral("Backup1"), backupWithSongs({QStringLiteral("BALADA"), QStringLiteral("ROCK")}),
              ImageKind::IsoBuster);
    const QString description = QFileInfo(path).path() + QStringLiteral("/CD.ibp");
    std::vector<QString> statuses;
    QObject::connect(model.model.get(), &TapegroveModel::statusChanged, [&] { statuses.push_back(model->status()); });

    model->load({description, path});
    EXPECT_TRUE(model->busy());
    EXPECT_EQ(model->status(), QStringLiteral("Lendo imagens…"));
    ASSERT_TRUE(testkit::waitUntil([&] { return !model->busy(); }));

    EXPECT_EQ(songNames(*model), (QStringList{QStringLiteral("BALADA"), QStringLiteral("ROCK")}));
    EXPECT_EQ(model->selectedProject(), model->choices().front().id());
    EXPECT_EQ(model->choices().front().project.vsName, QStringLiteral("BALADA"));
    EXPECT_EQ(model->log(), QStringLiteral("Backup1: 2 projeto(s).\n"));
    EXPECT_EQ(model->status(), QStringLiteral("2 projeto(s) disponível(is)."));
    EXPECT_EQ(model->progress(), 1.0);
    EXPECT_EQ(model->recentImages(), QStringList{path});
    EXPECT_EQ(statuses.front(), QStringLiteral("Lendo imagens…"));
    EXPECT_GE(model.player->stopCount, 1);
}

TEST_F(ImageLoadingTest, NothingAcceptableOrBusyOnlyLeavesALogLine)
{
    const QString text = dir.path() + QStringLiteral("/leia.txt");
    model->load({});
    EXPECT_TRUE(model->log().isEmpty());
    model->load({text});
    EXPECT_EQ(model->log(),
              QStringLiteral("Somente imagens IBP/IBQ ou ISO (IsoBuster) ou VSIMG (Ler CD) são aceitas.\n"));
    EXPECT_FALSE(model->busy());
    EXPECT_TRUE(model->recentImages().isEmpty());
    EXPECT_EQ(model.player->stopCount, 0);

    testkit::internals(*model).jobStatus().setBusy(true);
    model->load({image(QStringLiteral("B"), backupWithSongs({QStringLiteral("X")}))});
    EXPECT_EQ(model->log().count(QStringLiteral("Somente imagens")), 2);
    EXPECT_TRUE(model->choices().empty());
    EXPECT_TRUE(model->recentImages().isEmpty());
}

TEST_F(ImageLoadingTest, FailuresAreLoggedAndTheRestLoads)
{
    const QString good = image(QStringLiteral("Bom"), backupWithSongs({QStringLiteral("BOA")}));
    const QString missing = dir.path() + QStringLiteral("/Sumiu/CD.iso");
    const QString junk = dir.path() + QStringLiteral("/Lixo/CD.iso");
    testkit::writeFile(junk, QByteArray(4096, 'x'));
    loadAndWait({missing, good, junk});
    EXPECT_EQ(songNames(*model), QStringList{QStringLiteral("BOA")});
    const QStringList lines = model->log().split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    ASSERT_EQ(lines.size(), 3) << model->log().toStdString();
    EXPECT_EQ(lines.filter(QStringLiteral("ERRO — ") + missing + QStringLiteral(": ")).size(), 1);
    EXPECT_EQ(lines.filter(QStringLiteral("ERRO — ") + junk + QStringLiteral(": ")).size(), 1);
    EXPECT_TRUE(lines.contains(QStringLiteral("Bom: 1 projeto(s).")));
    // The recent list was written before reading, failures included.
    EXPECT_EQ(model->recentImages().size(), 3);
}

// A song that cannot be assembled is named in the log; the songs beside it load.
TEST_F(ImageLoadingTest, ADamagedSongIsNamedAndTheOthersLoad)
{
    BackupBuilder backup;
    backup.record("SONG", testkit::SongRecord{QStringLiteral("BOA")}.bytes())
        .record("EVENTLST", testkit::EventListRecord{}.bytes())
        .record("SONG", testkit::SongRecord{QStringLiteral("RUIM")}.bytes())
        .record("EVENTLST", QByteArray("LIXO"))
        .record("SONG", testkit::SongRecord{QStringLiteral("OUTRA")}.bytes())
        .record("EVENTLST", testkit::EventListRecord{}.bytes());
    loadAndWait({image(QStringLiteral("Riscado"), backup.bytes())});
    EXPECT_EQ(songNames(*model), (QStringList{"BOA", "OUTRA"}));
    const QStringList lines = model->log().split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    EXPECT_EQ(lines, (QStringList{"Riscado: Projeto RUIM (registro 2) deixado de fora: EVENTLST não reconhecido.",
                                  "Riscado: 2 projeto(s)."}));
}

TEST_F(ImageLoadingTest, TheSameImageTwiceIsIgnored)
{
    const QString first = image(QStringLiteral("A"), backupWithSongs({QStringLiteral("UM")}));
    const QString other = image(QStringLiteral("B"), backupWithSongs({QStringLiteral("DOIS")}));
    const QString copy = dir.path() + QStringLiteral("/Copia/CD.iso");
    QDir().mkpath(QFileInfo(copy).path());
    ASSERT_TRUE(QFile::copy(first, copy));

    loadAndWait({first, other});
    loadAndWait({copy});
    EXPECT_EQ(model->choices().size(), 2u);
    EXPECT_TRUE(model->log().endsWith(QStringLiteral("Duplicata ignorada: ") + copy + QLatin1Char('\n')));
    EXPECT_EQ(model->recentImages(), (QStringList{copy, first, other}));
    EXPECT_EQ(model->status(), QStringLiteral("2 projeto(s) disponível(is)."));
}

TEST_F(ImageLoadingTest, TheSameSongOnAnotherImageIsSkippedEvenWhenRenamed)
{
    const QString first = image(QStringLiteral("A"), backupWithSongs({QStringLiteral("UM")}));
    const QString second = image(QStringLiteral("B"), backupWithSongs({QStringLiteral("UM"), QStringLiteral("NOVA")},
                                                                      QStringLiteral("outro CD")));
    loadAndWait({first});
    model->renameSong(model->choices().front().id(), QStringLiteral("Minha versão"));
    loadAndWait({second});
    EXPECT_EQ(songNames(*model), (QStringList{QStringLiteral("Minha versão"), QStringLiteral("NOVA")}));
    EXPECT_TRUE(
        model->log().contains(QStringLiteral("1 música(s) repetida(s) ignorada(s) (mesmo conteúdo em outro CD).\n")));
}

TEST_F(ImageLoadingTest, SavedNamesComeBackOnLoad)
{
    const QString path = image(QStringLiteral("A"), backupWithSongs({QStringLiteral("UM")}));
    loadAndWait({path});
    const QString id = model->choices().front().id();
    model->renameSong(id, QStringLiteral("Balada"));
    model->renameTrack(QStringLiteral("2-1"), QStringLiteral("Baixo"));
    model->clearAll();
    loadAndWait({path});
    ASSERT_EQ(model->choices().size(), 1u);
    EXPECT_EQ(model->choices().front().project.name, QStringLiteral("Balada"));
    EXPECT_EQ(model->choices().front().project.vsName, QStringLiteral("UM"));
    EXPECT_EQ(model->choices().front().project.tracks[1].name, QStringLiteral("Baixo"));
}

class MultiDiscTest : public ImageLoadingTest {
protected:
    MultiDiscTest()
    {
        const QByteArray backup = backupWithSongs({QStringLiteral("LONGA"), QStringLiteral("OUTRA")});
        // Two discs: each holds a little more than half of the pages.
        const std::int64_t pages = (backup.size() + 32767) / 32768;
        discs =
            testkit::writeDiscSet(dir.path(), testkit::splitAcrossDiscs(backup, pages / 2 + 2), ImageKind::IsoBuster);
    }

    void SetUp() override { ASSERT_EQ(discs.size(), 2); }

    QStringList discs;
};

TEST_F(MultiDiscTest, SecondDiscAloneWaitsSilently)
{
    loadAndWait({discs[1]});
    EXPECT_EQ(model->pendingVolumes().size(), 1u);
    EXPECT_TRUE(model->log().startsWith(QStringLiteral(
        "Backup em 2 CDs incompleto (Disco2): falta(m) o(s) disco(s) 1. Adicione as outras imagens para juntar.\n")))
        << model->log().toStdString();
    EXPECT_FALSE(model->log().contains(QStringLiteral("ERRO")));

    // Loading it again neither adds it twice nor opens it again.
    const std::size_t listed = model->choices().size();
    loadAndWait({discs[1]});
    EXPECT_EQ(model->pendingVolumes().begin()->second.size(), 1u);
    EXPECT_EQ(model->choices().size(), listed);
    EXPECT_FALSE(model->log().contains(QStringLiteral("Duplicata")));

    loadAndWait({discs[0]});
    EXPECT_TRUE(model->pendingVolumes().empty());
    EXPECT_TRUE(model->log().contains(QStringLiteral("Backup em 2 CDs juntado: Disco1 + Disco2\n")));
    EXPECT_EQ(songNames(*model), (QStringList{QStringLiteral("LONGA"), QStringLiteral("OUTRA")}));
}

TEST_F(MultiDiscTest, FirstDiscIsListedAloneUntilTheSetIsJoined)
{
    loadAndWait({discs[0]});
    EXPECT_TRUE(model->log().contains(QStringLiteral("falta(m) o(s) disco(s) 2.")));
    ASSERT_FALSE(model->choices().empty());
    const QString aloneImage = model->choices().front().image->url();
    EXPECT_EQ(aloneImage, discs[0]);

    loadAndWait({discs[1]});
    EXPECT_TRUE(model->log().contains(QStringLiteral("Backup em 2 CDs juntado: Disco1 + Disco2\n")));
    EXPECT_EQ(songNames(*model), (QStringList{QStringLiteral("LONGA"), QStringLiteral("OUTRA")}));
    for (const ProjectChoice& entry : model->choices())
        EXPECT_EQ(entry.image->volumes().size(), 2) << entry.project.name.toStdString();
    EXPECT_EQ(model->selectedProject(), model->choices().front().id());
}

TEST_F(MultiDiscTest, ClearAllForgetsWaitingDiscs)
{
    loadAndWait({discs[1]});
    model->clearAll();
    EXPECT_TRUE(model->pendingVolumes().empty());
    loadAndWait({discs[0]});
    EXPECT_TRUE(model->log().contains(QStringLiteral("falta(m) o(s) disco(s) 2.")));
}

TEST_F(ImageLoadingTest, RecentListKeepsTwentyMostRecentFirst)
{
    QStringList paths;
    for (int i = 0; i < 22; ++i)
        paths.append(dir.path() + QStringLiteral("/img%1.iso").arg(i, 2, 10, QLatin1Char('0')));
    loadAndWait(paths.mid(0, 21));
    EXPECT_EQ(model->recentImages(), paths.mid(0, 20));
    loadAndWait({paths[21], paths[5]});
    const QStringList recent = model->recentImages();
    ASSERT_EQ(recent.size(), 20);
    EXPECT_EQ(recent.mid(0, 3), (QStringList{paths[5], paths[21], paths[0]}));
    EXPECT_EQ(recent.count(paths[5]), 1);
}

TEST_F(ImageLoadingTest, RecentImagesReopenAndForget)
{
    const QString kept = image(QStringLiteral("A"), backupWithSongs({QStringLiteral("UM")}));
    QSettings().setValue(QLatin1String(TapegroveModel::recentKey),
                         QStringList{dir.path() + QStringLiteral("/sumiu.iso"), kept});
    model->reopenRecent();
    ASSERT_TRUE(testkit::waitUntil([&] { return !model->busy(); }));
    EXPECT_EQ(songNames(*model), QStringList{QStringLiteral("UM")});
    EXPECT_FALSE(model->log().contains(QStringLiteral("sumiu")));

    int changes = 0;
    QObject::connect(model.model.get(), &TapegroveModel::recentImagesChanged, [&] { ++changes; });
    model->forgetRecent();
    EXPECT_TRUE(model->recentImages().isEmpty());
    EXPECT_FALSE(QSettings().contains(QLatin1String(TapegroveModel::recentKey)));
    EXPECT_EQ(changes, 1);
    model->reopenRecent();
    EXPECT_FALSE(model->busy());
}

TEST_F(ImageLoadingTest, OpenPanelAsksForImagesAndLoadsTheChoice)
{
    model.panels->willCancel();
    model->openImages();
    ASSERT_EQ(model.panels->shown.size(), 1u);
    const OpenPanelOptions& shown = model.panels->shown.front();
    EXPECT_EQ(shown.title, QStringLiteral("Selecionar imagens Roland"));
    EXPECT_EQ(shown.message, QStringLiteral("Selecione CD.ibp ou CD.ibq. Mantenha cada par na mesma pasta."));
    EXPECT_EQ(shown.extensions, (QStringList{QStringLiteral("ibp"), QStringLiteral("ibq"), QStringLiteral("vsimg"),
                                             QStringLiteral("iso"), QStringLiteral("cue")}));
    EXPECT_TRUE(shown.multipleFiles);
    EXPECT_FALSE(shown.foldersOnly);
    EXPECT_FALSE(model->busy());
    EXPECT_EQ(model.player->stopCount, 1);

    model.panels->willChoose({image(QStringLiteral("A"), backupWithSongs({QStringLiteral("UM")}))});
    model->openImages();
    ASSERT_TRUE(testkit::waitUntil([&] { return !model->busy(); }));
    EXPECT_EQ(model->choices().size(), 1u);
}

TEST_F(ImageLoadingTest, SelectionAfterLoading)
{
    const QString a = image(QStringLiteral("A"), backupWithSongs({QStringLiteral("UM"), QStringLiteral("DOIS")}));
    const QString b = image(QStringLiteral("B"), backupWithSongs({QStringLiteral("TRES")}));
    loadAndWait({a});
    const QString second = model->choices()[1].id();
    model->setSelectedProject(second);

    // A session's pending selection that is not loaded: the valid selection stays.
    testkit::internals(*model).library().setPendingSelection(QStringLiteral("nao-existe"));
    loadAndWait({b});
    EXPECT_EQ(model->selectedProject(), second);
    EXPECT_FALSE(model->pendingSelection());

    const QString third = model->choices()[2].id();
    model->removeProject(third);
    testkit::internals(*model).library().setPendingSelection(third);
    loadAndWait({b});
    EXPECT_EQ(model->selectedProject(), third);
}

TEST_F(ImageLoadingTest, ListOperationsWaitForTheLoad)
{
    loadAndWait({image(QStringLiteral("A"), backupWithSongs({QStringLiteral("UM")}))});
    const QString id = model->choices().front().id();
    model->load({image(QStringLiteral("B"), backupWithSongs({QStringLiteral("DOIS")}))});
    ASSERT_TRUE(model->busy());
    model->removeProject(id);
    model->clearAll();
    model->renameSong(id, QStringLiteral("Renomeada"));
    EXPECT_EQ(model->choices().front().project.name, QStringLiteral("Renomeada"));
    ASSERT_TRUE(testkit::waitUntil([&] { return !model->busy(); }));
    EXPECT_EQ(songNames(*model), (QStringList{QStringLiteral("Renomeada"), QStringLiteral("DOIS")}));
}

} // namespace
} // namespace tapegrove

#include "model/migrations.h"

#include "exporters/ableton_exporter.h"
#include "model/job_status.h"
#include "testing/fake_services.h"
#include "testing/model_internals.h"
#include "testing/model_songs.h"
#include "testing/qt_printers.h"
#include "testing/synthetic_song.h"
#include "testing/user_folders.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QThreadPool>

#include <gtest/gtest.h>

namespace tapegrove {
namespace {

using testkit::FakeModel;
using testkit::randomTakePayload;
using testkit::SongBuilder;
using testkit::StoredEvent;
using testkit::SyntheticSong;

SyntheticSong twoTracks(std::uint8_t mode = 0)
{
    return SongBuilder(mode)
        .name("DEMO")
        .tempo(testkit::TempoEntry{})
        .take(1, randomTakePayload(1, 61))
        .take(2, randomTakePayload(1, 62))
        .event(StoredEvent{1, 1, 1500, 2250, 0, 1})
        .event(StoredEvent{2, 1, 3000, 3750, 0, 2})
        .build();
}

class MigrationsTest : public ::testing::Test {
protected:
    MigrationsTest() { model->setAbletonDestination(m_destination.path()); }
    ~MigrationsTest() override { QThreadPool::globalInstance()->waitForDone(); }

    void select(const SyntheticSong& song)
    {
        testkit::listAndSelect(*model, {song.project}, song.project.id, song.image);
    }
    void waitForRun()
    {
        QCoreApplication::processEvents();
        testkit::internals(*model).migrations().waitForWorker();
        ASSERT_TRUE(testkit::waitUntil([&] { return !model->busy(); }));
    }

    testkit::UserFolders m_folders;
    FakeModel model;
    QTemporaryDir m_destination;
};

TEST_F(MigrationsTest, TheExportSheetMigratesTheSelectedSongToEachFormat)
{
    const SyntheticSong song = twoTracks();
    select(song);
    const struct {
        TapegroveModel::ExportFormat format;
        QString folder;
        QString file;
        QString status;
    } cases[] = {
        {TapegroveModel::ExportFormat::Ableton, "DEMO Project", "DEMO.als", "Sessão do Ableton criada: 2 pista(s)."},
        {TapegroveModel::ExportFormat::Dawproject, "DEMO - 120 BPM (DAWproject)", "DEMO.dawproject",
         "DAWproject criado: 2 pista(s)."},
        {TapegroveModel::ExportFormat::Logic, "DEMO - 120 BPM (Logic)", "DEMO.fcpxml",
         "Projeto para o Logic criado: 2 pista(s)."},
        {TapegroveModel::ExportFormat::Aaf, "DEMO - 120 BPM (AAF)", "DEMO.aaf", "Projeto AAF criado: 2 pista(s)."},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.file.toStdString());
        model->openExport(c.format, false);
        EXPECT_TRUE(model->showExport());
        model->performExport();
        waitForRun();
        const QString root = QDir(m_destination.path()).filePath(c.folder);
        EXPECT_EQ(model->status(), c.status) << model->log().toStdString();
        EXPECT_EQ(model->lastExport(), std::optional<QString>(root));
        EXPECT_EQ(model->lastLiveSet(), std::optional<QString>(QDir(root).filePath(c.file)));
        EXPECT_TRUE(QFileInfo(QDir(root).filePath(c.file)).isFile());
        EXPECT_EQ(model->progress(), 1.0);
    }
}

TEST_F(MigrationsTest, RefusedRunsCreateNothing)
{
    // A song in a mode the decoders do not handle.
    const SyntheticSong unsupported = twoTracks(2);
    select(unsupported);
    model->openExport(TapegroveModel::ExportFormat::Logic, false);
    model->performExport();
    QCoreApplication::processEvents();
    EXPECT_FALSE(model->busy());
    EXPECT_TRUE(QDir(m_destination.path()).isEmpty());

    // Another long job holds busy.
    const SyntheticSong song = twoTracks();
    select(song);
    testkit::internals(*model).jobStatus().setBusy(true);
    model->performExport();
    QCoreApplication::processEvents();
    EXPECT_TRUE(QDir(m_destination.path()).isEmpty());
    testkit::internals(*model).jobStatus().setBusy(false);
}

TEST_F(MigrationsTest, TheSheetLeavesSceneScopeForProjectsAndTheTemplateIsTheUsersWhenPresent)
{
    model->setExportScope(TapegroveModel::ExportScope::Scenes);
    model->openExport(TapegroveModel::ExportFormat::Aaf, false);
    EXPECT_EQ(model->exportScope(), TapegroveModel::ExportScope::All);
    model->setExportScope(TapegroveModel::ExportScope::Scenes);
    model->openExport(TapegroveModel::ExportFormat::Wav, false);
    EXPECT_EQ(model->exportScope(), TapegroveModel::ExportScope::Scenes);

    EXPECT_EQ(model->abletonTemplate(), AbletonExporter::bundledTemplate());
    QDir().mkpath(QFileInfo(model->customTemplate()).path());
    QFile own(model->customTemplate());
    ASSERT_TRUE(own.open(QIODevice::WriteOnly));
    own.close();
    EXPECT_EQ(model->abletonTemplate(), std::optional<QString>(model->customTemplate()));
}

} // namespace
} // namespace tapegrove

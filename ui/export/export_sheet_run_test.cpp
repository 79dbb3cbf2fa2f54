// The sheet end to end: a synthetic backup, a folder chosen through the
// sheet, "Exportar" pressed, and the files the run wrote read back by
// independent readers.
#include "model/export_runs.h"
#include "model/migrations.h"
#include "testing/fake_services.h"
#include "testing/file_fixtures.h"
#include "testing/model_internals.h"
#include "testing/model_songs.h"
#include "testing/outside_program.h"
#include "testing/synthetic_song.h"
#include "testing/user_folders.h"
#include "testing/wav_probe.h"
#include "ui/export/export_sheet.h"
#include "ui/folder_picker.h"

#include <QAbstractButton>
#include <QDir>
#include <QFileInfo>
#include <QLabel>
#include <QPushButton>
#include <QTemporaryDir>
#include <QThreadPool>

#include <gtest/gtest.h>

namespace tapegrove {
namespace {

using Format = TapegroveModel::ExportFormat;
using testkit::randomTakePayload;
using testkit::StoredEvent;

// Each test builds one synthetic song, lists and selects it in a fake model, and makes the sheet
// before any openExport call. The sheet appears only when the test opens the export.
class ExportSheetRunTest : public ::testing::Test {
protected:
    ExportSheetRunTest()
    {
        // Track 1 plays take 1 over 16000 samples, track 2 take 2 over 8000.
        song = testkit::SongBuilder(0)
                   .name(QStringLiteral("ENSAIO"))
                   .take(1, randomTakePayload(2, 31))
                   .take(2, randomTakePayload(2, 32))
                   .event(StoredEvent{1, 1, 0, 1000, 0, 1})
                   .event(StoredEvent{2, 1, 0, 500, 0, 2})
                   .build();
        // Selecting the song gives the sheet a supported current song; without one, "Exportar"
        // stays disabled.
        testkit::listAndSelect(*model, {song.project}, song.project.id, song.image);
        sheet = std::make_unique<ExportSheet>(*model);
    }
    ~ExportSheetRunTest() override
    {
        // Waits for the export and migration workers, then destroys the sheet and drains the
        // global thread pool, so no background task outlives the objects it uses.
        testkit::internals(*model).exportRuns().waitForWorker();
        testkit::internals(*model).migrations().waitForWorker();
        sheet.reset();
        QThreadPool::globalInstance()->waitForDone();
    }

    // Chooses `folder` through the sheet's folder button and presses "Exportar".
    void exportTo(const QString& folder)
    {
        // The fake panel service answers the next folder dialog with `folder`. The click then goes
        // through the sheet's own picker.
        model.panels->willChoose({folder});
        sheet->folderPicker()->button()->click();
        // The picker shows only the last path component of the chosen folder.
        EXPECT_EQ(sheet->folderPicker()->nameLabel()->text(), QFileInfo(folder).fileName());
        // ASSERT stops the test if the button is disabled, since a click would then start nothing
        // and the wait below would only time out.
        ASSERT_TRUE(sheet->exportButton()->isEnabled());
        sheet->exportButton()->click();
        // The sheet hides as soon as "Exportar" is pressed; the run itself carries on in the
        // model.
        EXPECT_FALSE(sheet->isVisible());
        // Waits up to 60000 ms for a finished export with nothing still running. On failure, the
        // model's log is printed.
        ASSERT_TRUE(testkit::waitUntil([&] { return model->lastExport() && !model->busy(); }, 60000))
            << model->log().toStdString();
    }

    QStringList filesEndingWith(const QString& root, const QString& suffix) const
    {
        QStringList found;
        for (const QString& path : testkit::folderTree(root)) {
            if (path.endsWith(suffix))
                found.append(path);
        }
        return found;
    }

    testkit::UserFolders folders;
    testkit::FakeModel model;
    testkit::SyntheticSong song;
    std::unique_ptr<ExportSheet> sheet;
    // Each test gets its own temporary output folder, removed with the fixture.
    QTemporaryDir out;
};

TEST_F(ExportSheetRunTest, WavsOfEveryVTrackLandInTheChosenFolder)
{
    // Join stereo is off, so each V-Track is written as its own one-channel WAV, as checked below.
    model->setJoinStereo(false);
    model->openExport(Format::Wav, false);
    ASSERT_TRUE(sheet->isVisible());
    exportTo(out.path());
    // A WAV run stores the chosen folder as the model's WAV destination.
    EXPECT_EQ(model->destination(), out.path());

    const QString root = *model->lastExport();
    // The run writes into a new folder inside the chosen one, not directly into it.
    EXPECT_TRUE(root.startsWith(out.path() + QLatin1Char('/'))) << root.toStdString();
    const QStringList wavs = filesEndingWith(root, QStringLiteral(".wav"));
    // Two V-Tracks give two WAVs; if the count differs, the whole folder tree is printed.
    ASSERT_EQ(wavs.size(), 2) << testkit::folderTree(root).join(u'\n').toStdString();
    const QByteArray take1 = song.decodedTake(testkit::takeName(1));
    const QByteArray take2 = song.decodedTake(testkit::takeName(2));
    for (const QString& wav : wavs) {
        const testkit::WavReport report = testkit::inspectWav(QDir(root).filePath(wav));
        ASSERT_TRUE(report.ok) << wav.toStdString() << ": " << report.error.toStdString();
        EXPECT_EQ(report.channels, 1);
        EXPECT_EQ(report.soxiChannels, 1);
        EXPECT_EQ(report.sampleRate, song.project.sampleRate);
        EXPECT_EQ(report.sampleWidth, 2);
        // The files are told apart by "P01" in their path; that one carries track 1's 16000
        // frames.
        const bool first = wav.contains(QStringLiteral("P01"));
        EXPECT_EQ(report.frames, first ? 16000 : 8000) << wav.toStdString();
        // 16000 frames at 2 bytes each is 32000 bytes, and 8000 frames is 16000. So each file must
        // hold exactly the start of its decoded take that the event plays.
        EXPECT_EQ(report.frameBytes, first ? take1.left(32000) : take2.left(16000)) << wav.toStdString();
    }
    // The status line reports both WAVs as done.
    EXPECT_EQ(model->status(), QStringLiteral("2/2 WAV(s) concluído(s)."));
}

TEST_F(ExportSheetRunTest, DawprojectGoesToTheProjectsFolder)
{
    // The archive is listed with the system's unzip; without it the test is skipped, not failed.
    if (!testkit::haveProgram(QStringLiteral("unzip")))
        GTEST_SKIP() << "unzip is not installed";
    model->openExport(Format::Dawproject, false);
    ASSERT_TRUE(sheet->isVisible());
    exportTo(out.path());
    // A project format remembers the folder as the projects destination and leaves the WAV
    // destination unset.
    EXPECT_EQ(model->abletonDestination(), out.path());
    EXPECT_EQ(model->destination(), std::nullopt);

    const QString root = *model->lastExport();
    const QStringList projects = filesEndingWith(root, QStringLiteral(".dawproject"));
    ASSERT_EQ(projects.size(), 1) << model->log().toStdString();
    // unzip -Z1 prints one member name per line, so the checks below count member names.
    const testkit::ProgramRun listing =
        testkit::runProgram(QStringLiteral("unzip"), {QStringLiteral("-Z1"), QDir(root).filePath(projects[0])});
    ASSERT_EQ(listing.status, 0) << listing.err.toStdString();
    EXPECT_TRUE(listing.out.contains("project.xml")) << listing.out.toStdString();
    // The archive must hold project.xml and one WAV per V-Track.
    EXPECT_EQ(listing.out.count(".wav"), 2) << listing.out.toStdString();
}

} // namespace
} // namespace tapegrove

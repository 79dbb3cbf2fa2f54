// Pictures of the export sheet in its main states, for review, in the build folder.
#include "testing/fake_services.h"
#include "testing/model_internals.h"
#include "testing/model_songs.h"
#include "testing/song_values.h"
#include "testing/user_folders.h"
#include "ui/export/export_sheet.h"
#include "ui/screenshot_support.h"

#include <QTemporaryDir>
#include <QTest>

#include <gtest/gtest.h>

namespace tapegrove {
namespace {

using Format = TapegroveModel::ExportFormat;
using testkit::event;
using testkit::shoot;
using testkit::vtrack;

TEST(ExportSheetScreenshots, FormatsCombiningAndBusy)
{
    testkit::UserFolders folders;
    testkit::FakeModel model;
    std::vector<MusicProject> songs;
    // Four songs alternating between mode 0 and mode 1, each with two V-Tracks. The third song (n
    // == 2) has no tempo, so its combine row reads "BPM ?".
    for (int n = 0; n < 4; ++n) {
        MusicProject song = testkit::song(QStringLiteral("s-%1").arg(n), {vtrack(1, 1, {event(0, 44100, 0, "T1")}),
                                                                          vtrack(2, 1, {event(0, 44100, 0, "T2")})});
        song.name = QStringLiteral("Balada parte %1").arg(n + 1);
        song.mode = n % 2;
        if (n != 2)
            song.metadata.tempoCandidates = {testkit::tempoEntry(1200, 0, 19)};
        songs.push_back(song);
    }
    testkit::listAndSelect(*model, songs, songs[0].id);
    // One default scene, so the scenes item in the WAV picture shows a count of 1.
    MixScene mix;
    testkit::internals(*model).selectedSong().setScenes({mix});
    QTemporaryDir wavs;
    // A WAV folder is set so the folder box has a folder to display.
    model->setDestination(wavs.path());

    ExportSheet sheet(*model);
    // Opening the export shows the sheet. Each setExportFormat below updates it in place before
    // the next shot.
    model->openExport(Format::Wav, false);
    shoot(sheet, QStringLiteral("export-wav"));
    model->setExportFormat(Format::Ableton);
    shoot(sheet, QStringLiteral("export-ableton"));
    model->setExportFormat(Format::Logic);
    shoot(sheet, QStringLiteral("export-logic"));
    model->setExportFormat(Format::Aaf);
    shoot(sheet, QStringLiteral("export-aaf"));
    model->setExportFormat(Format::Ableton);
    model->setExportCombine(true);
    // The third song is excluded and the second has an offset of 12.5, so the picture shows both
    // row states.
    model->setCombineParts(
        {{songs[0].id, true, 0}, {songs[1].id, true, 12.5}, {songs[2].id, false, 0}, {songs[3].id, true, 0}});
    shoot(sheet, QStringLiteral("export-combine"));
    model->setExportCombine(false);
    model->setExportFormat(Format::Wav);
    model->setExportScope(TapegroveModel::ExportScope::Marked);
    // Marked with nothing marked, plus a busy job, gives a disabled "Exportar" for the last
    // picture.
    testkit::internals(*model).jobStatus().setBusy(true);
    shoot(sheet, QStringLiteral("export-disabled"));
}

} // namespace
} // namespace tapegrove

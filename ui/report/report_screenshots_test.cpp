// Pictures of the report tab for review, in the build folder.
#include "testing/fake_services.h"
#include "testing/model_internals.h"
#include "testing/model_songs.h"
#include "testing/user_folders.h"
#include "ui/report/report_tab.h"
#include "ui/screenshot_support.h"

#include <gtest/gtest.h>

namespace tapegrove {
namespace {

using testkit::event;
using testkit::shoot;
using testkit::song;
using testkit::vtrack;

// Renders the tab twice into named images: first a sound song with two tempo entries and two log
// lines, then a damaged song with issues while a job runs.
TEST(ReportScreenshots, SoundAndDamagedSongs)
{
    testkit::UserFolders folders;
    testkit::FakeModel model;
    MusicProject sound = song(QStringLiteral("a"), {vtrack(1, 1, {event(0, 441000, 0, "T1")})});
    sound.metadata.tempoCandidates = {testkit::tempoEntry(1200, 0, 19), testkit::tempoEntry(960, 16, 18)};
    MusicProject damaged = song(QStringLiteral("b"),
                                {vtrack(1, 1, {event(0, 441000, 0, "T1")}), vtrack(4, 2, {event(0, 441000, 0, "T2")})});
    damaged.issues = {QStringLiteral("Take ausente: TAKE0009"), QStringLiteral("Eventos sobrepostos na pista 4")};
    // The sound song is selected first, so the first picture shows the plain, non-warning status.
    testkit::listAndSelect(*model, {sound, damaged}, sound.id);
    // The songs' takes are not in the blank image: the sound one is declared so.
    testkit::internals(*model).selectedSong().setDamage({});
    testkit::internals(*model).jobStatus().appendLog(QStringLiteral("Exportado: /música/Balada/01 Bateria.wav"));
    testkit::internals(*model).jobStatus().appendLog(QStringLiteral("Metadados salvos: /música/Balada_Metadados"));

    ReportTab tab(*model);
    tab.resize(760, 640);
    tab.show();
    shoot(tab, QStringLiteral("report-tab"));

    model->setSelectedProject(damaged.id);
    // Gives the damaged song silent ranges on two V-Tracks, one of them ending at the events' end
    // of 441000, so the damage lines hold several entries.
    testkit::internals(*model).selectedSong().setDamage(
        {{QStringLiteral("1-1"), {{44100, 88200}}}, {QStringLiteral("4-2"), {{0, 22050}, {441000 - 4410, 441000}}}});
    // Busy turns off the save button in the second picture.
    testkit::internals(*model).jobStatus().setBusy(true);
    shoot(tab, QStringLiteral("report-tab-damaged"));
}

} // namespace
} // namespace tapegrove

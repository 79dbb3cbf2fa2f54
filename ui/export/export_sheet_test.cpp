/*
 * Widget tests of ExportSheet against a fake model, run under a pt-BR default locale. They click
 * the sheet's controls and check the model field each one writes. They also change the model
 * directly and check that the same widgets follow, and they drive the combine rows, offsets,
 * Escape and Return. listTwoSongs provides a current song with three V-Tracks and two scenes plus
 * a second song, so the combine toggle and the scenes item have something to show. make() builds
 * the sheet and opens it for WAV.
 */
#include "ui/export/export_sheet.h"

#include "testing/fake_services.h"
#include "testing/model_internals.h"
#include "testing/model_songs.h"
#include "testing/song_values.h"
#include "testing/user_folders.h"
#include "ui/export/combine_list.h"
#include "ui/export/combine_row.h"
#include "ui/folder_picker.h"

#include <QAbstractButton>
#include <QCheckBox>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTemporaryDir>
#include <QTest>
#include <QThreadPool>

#include <gtest/gtest.h>

namespace tapegrove {
namespace {

using Format = TapegroveModel::ExportFormat;
using Scope = TapegroveModel::ExportScope;
using testkit::event;
using testkit::vtrack;

MixScene scene(int index)
{
    // Only the index is set, because the tests count scenes and never read their content.
    MixScene s;
    s.index = index;
    return s;
}

class ExportSheetTest : public ::testing::Test {
protected:
    // pt-BR makes "," the decimal point, which the offset texts below rely on. The destructor
    // restores the C locale for other tests.
    ExportSheetTest() { QLocale::setDefault(QLocale(QLocale::Portuguese, QLocale::Brazil)); }
    ~ExportSheetTest() override
    {
        // The sheet is destroyed before the locale is reset and the pool is drained.
        sheet.reset();
        QLocale::setDefault(QLocale::c());
        QThreadPool::globalInstance()->waitForDone();
    }

    // Two songs, the first selected with three V-Tracks and two scenes.
    void listTwoSongs()
    {
        // The third V-Track's event is only 10 long, yet the All label still counts it, giving
        // "(3)".
        MusicProject first = testkit::song(
            QStringLiteral("a-0"), {vtrack(1, 1, {event(0, 44100, 0, "T1")}), vtrack(2, 1, {event(0, 44100, 0, "T2")}),
                                    vtrack(3, 2, {event(0, 10, 0, "T3")})});
        first.name = QStringLiteral("Primeira");
        MusicProject second = testkit::song(QStringLiteral("a-1"), {vtrack(1, 1, {event(0, 44100, 0, "T4")})});
        second.name = QStringLiteral("Segunda");
        testkit::listAndSelect(*model, {first, second}, first.id);
        // Two scenes on the selected song make the scenes item read "(2)".
        internals().selectedSong().setScenes({scene(0), scene(1)});
    }

    void make()
    {
        sheet = std::make_unique<ExportSheet>(*model);
        // The sheet follows the model's showExport, so opening the export in the model is what
        // shows it.
        model->openExport(Format::Wav, false);
        ASSERT_TRUE(sheet->isVisible());
    }

    testkit::ModelInternals internals() const { return testkit::internals(*model); }
    // isVisibleTo judges visibility relative to the sheet, so the check works for widgets inside
    // hidden sections too.
    bool shown(QWidget* widget) const { return widget->isVisibleTo(sheet.get()); }

    testkit::UserFolders folders;
    testkit::FakeModel model;
    std::unique_ptr<ExportSheet> sheet;
};

TEST_F(ExportSheetTest, EachControlWritesItsField)
{
    listTwoSongs();
    make();
    // Each click lands in the model immediately; there is no apply step.
    sheet->formatButton(Format::Dawproject)->click();
    EXPECT_EQ(model->exportFormat(), Format::Dawproject);
    sheet->scopeButton(Scope::Marked)->click();
    EXPECT_EQ(model->exportScope(), Scope::Marked);

    // Toggles are checked as a flip of the model's current value, not against a fixed value.
    const bool join = model->joinStereo();
    sheet->joinStereoToggle()->click();
    EXPECT_EQ(model->joinStereo(), !join);
    const bool midi = model->exportTempoMIDI();
    sheet->tempoMIDIToggle()->click();
    EXPECT_EQ(model->exportTempoMIDI(), !midi);
    // AAF is chosen first because the embedding toggle shows only under AAF. Likewise, WAV is
    // chosen before the leading-silence toggle.
    sheet->formatButton(Format::Aaf)->click();
    const bool embed = model->aafEmbedAudio();
    sheet->aafEmbedToggle()->click();
    EXPECT_EQ(model->aafEmbedAudio(), !embed);
    sheet->formatButton(Format::Wav)->click();
    const bool silence = model->leadingSilence();
    sheet->leadingSilenceToggle()->click();
    EXPECT_EQ(model->leadingSilence(), !silence);

    // Each folder panel: the WAV folder for WAV, the projects' folder for the rest.
    sheet->folderPicker()->button()->click();
    // Under Logic, the picker's panel carries the Ableton projects-folder title, as the check
    // below expects.
    sheet->formatButton(Format::Logic)->click();
    sheet->folderPicker()->button()->click();
    sheet->formatButton(Format::Ableton)->click();
    // The template button appears only under Ableton, hence the format switch first.
    sheet->templateButton()->click();
    // The fake records one entry per panel shown: the WAV folder, the projects folder, then the
    // template.
    ASSERT_EQ(model.panels->shown.size(), 3u);
    EXPECT_EQ(model.panels->shown[0].title, QStringLiteral("Pasta dos WAVs"));
    EXPECT_EQ(model.panels->shown[1].title, QStringLiteral("Pasta dos projetos do Ableton"));
    EXPECT_EQ(model.panels->shown[2].title, QStringLiteral("Modelo do Ableton"));

    // Turning combine on fills combineParts with one entry per listed song.
    sheet->combineToggle()->click();
    EXPECT_TRUE(model->exportCombine());
    EXPECT_EQ(model->combineParts().size(), 2u);
    // Cancel only clears showExport, which hides the sheet.
    sheet->cancelButton()->click();
    EXPECT_FALSE(model->showExport());
    EXPECT_FALSE(sheet->isVisible());
    // Nothing is undone by cancelling.
    EXPECT_EQ(model->exportFormat(), Format::Ableton);
    EXPECT_TRUE(model->exportCombine());
}

TEST_F(ExportSheetTest, FollowsTheModelInPlace)
{
    listTwoSongs();
    QTemporaryDir wavs;
    QTemporaryDir projects;
    // Both destinations are set, so the picker's name label can be seen switching with the format.
    model->setDestination(wavs.path());
    model->setAbletonDestination(projects.path());
    make();
    // Pointers taken now are compared at the end of the test to show that no widget is rebuilt.
    QAbstractButton* const exportButton = sheet->exportButton();
    QCheckBox* const combine = sheet->combineToggle();

    EXPECT_EQ(sheet->titleLabel()->text(), QStringLiteral("Exportar"));
    EXPECT_TRUE(sheet->formatButton(Format::Wav)->isChecked());
    EXPECT_EQ(sheet->description()->text(),
              QStringLiteral("Um WAV por V-Track, organizados em pastas por grupo, com os nomes que você deu."));
    EXPECT_EQ(sheet->scopeButton(Scope::All)->text(), QStringLiteral("Todas as V-Tracks (3)"));
    EXPECT_EQ(sheet->scopeButton(Scope::Marked)->text(), QStringLiteral("Só as marcadas (0)"));
    EXPECT_EQ(sheet->scopeButton(Scope::Scenes)->text(), QStringLiteral("Cenas: uma pasta por cena (2)"));
    EXPECT_TRUE(shown(sheet->scopeButton(Scope::Scenes)));
    EXPECT_FALSE(shown(combine));
    EXPECT_FALSE(shown(sheet->combineList()));
    EXPECT_TRUE(shown(sheet->leadingSilenceToggle()));
    EXPECT_FALSE(shown(sheet->aafEmbedToggle()));
    EXPECT_FALSE(shown(sheet->templateButton()));
    EXPECT_EQ(sheet->folderBox()->title(), QStringLiteral("Pasta dos WAVs"));
    EXPECT_EQ(sheet->folderPicker()->nameLabel()->text(), QFileInfo(wavs.path()).fileName());
    EXPECT_EQ(sheet->joinStereoToggle()->toolTip(),
              QStringLiteral("Pistas com Stereo Link no VS (ex.: 15/16) e mesma V-Track saem num WAV estéreo só: "
                             "ímpar = esquerda, par = direita."));
    EXPECT_TRUE(exportButton->isEnabled());

    // Model changes made directly, not through the sheet, still update its checks, labels and the
    // export button.
    model->setExportScope(Scope::Marked);
    EXPECT_TRUE(sheet->scopeButton(Scope::Marked)->isChecked());
    // Marked with nothing marked disables "Exportar" until tracks are selected.
    EXPECT_FALSE(exportButton->isEnabled());
    model->setSelectedTracks({QStringLiteral("1-1"), QStringLiteral("2-1")});
    EXPECT_EQ(sheet->scopeButton(Scope::Marked)->text(), QStringLiteral("Só as marcadas (2)"));
    EXPECT_TRUE(exportButton->isEnabled());
    // Busy disables the button, and clearing busy enables it again.
    internals().jobStatus().setBusy(true);
    EXPECT_FALSE(exportButton->isEnabled());
    internals().jobStatus().setBusy(false);
    EXPECT_TRUE(exportButton->isEnabled());
    model->setJoinStereo(!model->joinStereo());
    EXPECT_EQ(sheet->joinStereoToggle()->isChecked(), model->joinStereo());

    // Ableton hides the scenes item and leading silence, and shows the combine toggle and the
    // template button. The picker switches to the projects folder.
    model->setExportFormat(Format::Ableton);
    EXPECT_TRUE(sheet->formatButton(Format::Ableton)->isChecked());
    EXPECT_FALSE(shown(sheet->scopeButton(Scope::Scenes)));
    EXPECT_TRUE(shown(combine));
    EXPECT_FALSE(shown(sheet->leadingSilenceToggle()));
    EXPECT_TRUE(shown(sheet->templateButton()));
    EXPECT_EQ(sheet->folderBox()->title(), QStringLiteral("Pasta dos projetos"));
    EXPECT_EQ(sheet->folderPicker()->nameLabel()->text(), QFileInfo(projects.path()).fileName());
    // AAF shows the embedding toggle and hides the template button.
    model->setExportFormat(Format::Aaf);
    EXPECT_TRUE(shown(sheet->aafEmbedToggle()));
    EXPECT_FALSE(shown(sheet->templateButton()));

    // The song going away: counts drop to 0 and nothing can start.
    internals().library().setChoices({});
    // With no songs listed, the counts drop to 0, the combine toggle hides and nothing can export.
    EXPECT_EQ(sheet->scopeButton(Scope::All)->text(), QStringLiteral("Todas as V-Tracks (0)"));
    EXPECT_FALSE(shown(combine));
    EXPECT_FALSE(exportButton->isEnabled());
    // The same widgets throughout.
    EXPECT_EQ(sheet->exportButton(), exportButton);
    EXPECT_EQ(sheet->combineToggle(), combine);
}

TEST_F(ExportSheetTest, UnsupportedSongCannotExport)
{
    MusicProject odd = testkit::song(QStringLiteral("x"), {vtrack(1, 1, {event(0, 44100, 0, "T1")})});
    // Mode 3 makes the song unsupported here, so neither scope can export.
    odd.mode = 3;
    testkit::listAndSelect(*model, {odd}, odd.id);
    make();
    for (const Scope scope : {Scope::All, Scope::Marked}) {
        model->setExportScope(scope);
        // A marked track rules out an empty selection as the reason the button is disabled.
        model->setSelectedTracks({QStringLiteral("1-1")});
        EXPECT_FALSE(sheet->exportButton()->isEnabled());
        EXPECT_FALSE(sheet->canExport());
    }
}

TEST_F(ExportSheetTest, ScopeOfScenesFallsBackForProjectFormatsWhileShown)
{
    listTwoSongs();
    // The sheet is made but not opened, to show that the fallback happens only while the sheet is
    // shown.
    sheet = std::make_unique<ExportSheet>(*model);
    // Hidden, the sheet leaves the model alone.
    model->setExportScope(Scope::Scenes);
    model->setExportFormat(Format::Logic);
    // While the sheet is hidden, Logic with Scenes stays as set.
    EXPECT_EQ(model->exportScope(), Scope::Scenes);

    model->openExport(Format::Wav, false);
    ASSERT_TRUE(sheet->isVisible());
    // Opening for WAV keeps Scenes, since WAV offers it.
    EXPECT_TRUE(sheet->scopeButton(Scope::Scenes)->isChecked());
    sheet->formatButton(Format::Ableton)->click();
    // Ableton drops Scenes to All, and the All button follows.
    EXPECT_EQ(model->exportScope(), Scope::All);
    EXPECT_TRUE(sheet->scopeButton(Scope::All)->isChecked());
    sheet->formatButton(Format::Wav)->click();
    // Back under WAV, Scenes is not restored.
    EXPECT_EQ(model->exportScope(), Scope::All);
    // Marked survives a change of format.
    sheet->scopeButton(Scope::Marked)->click();
    sheet->formatButton(Format::Aaf)->click();
    // Only Scenes falls back; Marked stays as it is under AAF.
    EXPECT_EQ(model->exportScope(), Scope::Marked);
}

TEST_F(ExportSheetTest, CombiningDisablesTheScopeAndNeedsAnIncludedSong)
{
    listTwoSongs();
    make();
    model->setExportScope(Scope::Marked); // nothing marked: would block a single-song export
    // A DAW format comes first, since the combine toggle is hidden under WAV.
    sheet->formatButton(Format::Ableton)->click();
    sheet->combineToggle()->click();
    ASSERT_TRUE(shown(sheet->combineList()));
    // While combining, the scope is disabled, and Marked with nothing marked no longer blocks the
    // export.
    EXPECT_FALSE(sheet->scopeButton(Scope::All)->isEnabled());
    EXPECT_TRUE(sheet->exportButton()->isEnabled());

    CombineRow* first = sheet->combineList()->row(QStringLiteral("a-0"));
    CombineRow* second = sheet->combineList()->row(QStringLiteral("a-1"));
    ASSERT_TRUE(first && second);
    // Clicks the first box, then clicks the second only if it is checked; with the first assumed
    // included at the start, both end up excluded.
    first->includeBox()->click();
    if (second->includeBox()->isChecked())
        second->includeBox()->click();
    EXPECT_FALSE(model->combineParts()[0].include);
    EXPECT_FALSE(model->combineParts()[1].include);
    // With no included entry, "Exportar" is disabled.
    EXPECT_FALSE(sheet->exportButton()->isEnabled());

    // WAV keeps the flag but exports the song by its scope again.
    sheet->formatButton(Format::Wav)->click();
    // WAV does not clear the flag; combining() simply stops applying, so the list hides and the
    // scope works again.
    EXPECT_TRUE(model->exportCombine());
    EXPECT_FALSE(shown(sheet->combineList()));
    EXPECT_TRUE(sheet->scopeButton(Scope::All)->isEnabled());
    EXPECT_FALSE(sheet->exportButton()->isEnabled()); // marked, none marked

    // Switching combining off and on again starts the list afresh.
    sheet->formatButton(Format::Dawproject)->click();
    // Non-default parts: offsets of 4 and 2, with the second entry excluded.
    model->setCombineParts({{QStringLiteral("a-0"), true, 4}, {QStringLiteral("a-1"), false, 2}});
    // Turning the toggle off and on rebuilds the parts, with offsets back to 0 and the first entry
    // included.
    sheet->combineToggle()->click();
    EXPECT_FALSE(model->exportCombine());
    EXPECT_FALSE(shown(sheet->combineList()));
    sheet->combineToggle()->click();
    ASSERT_EQ(model->combineParts().size(), 2u);
    EXPECT_EQ(model->combineParts()[0].offset, 0);
    EXPECT_EQ(model->combineParts()[1].offset, 0);
    EXPECT_TRUE(model->combineParts()[0].include);
}

TEST_F(ExportSheetTest, CombineRowsFollowTheirEntries)
{
    listTwoSongs();
    sheet = std::make_unique<ExportSheet>(*model);
    model->openExport(Format::Ableton, true);
    ASSERT_TRUE(sheet->isVisible());
    CombineList* list = sheet->combineList();
    // The session name field starts with the current song's name.
    EXPECT_EQ(list->nameField()->text(), QStringLiteral("Primeira"));
    CombineRow* first = list->row(QStringLiteral("a-0"));
    CombineRow* second = list->row(QStringLiteral("a-1"));
    ASSERT_TRUE(first && second);
    EXPECT_EQ(first->nameLabel()->text(), QStringLiteral("Primeira"));
    // No tempo candidates, so "BPM ?" appears, followed by the song's three V-Tracks.
    EXPECT_EQ(first->detailLabel()->text(), QStringLiteral("MT1 · BPM ? · 3 V-Tracks · imagens"));
    EXPECT_EQ(first->offsetField()->text(), QStringLiteral("0"));

    // The session's name is typed into the model.
    list->nameField()->selectAll();
    // The typed name reaches the model without any separate commit.
    QTest::keyClicks(list->nameField(), QStringLiteral("Suite longa"));
    EXPECT_EQ(model->combineName(), QStringLiteral("Suite longa"));

    // An excluded song's offset cannot be edited.
    model->setCombineParts({{QStringLiteral("a-0"), true, 0}, {QStringLiteral("a-1"), false, 0}});
    // Setting the model's parts updates the rows, and an excluded song's offset field is disabled.
    EXPECT_FALSE(second->offsetField()->isEnabled());
    second->includeBox()->click();
    EXPECT_TRUE(model->combineParts()[1].include);
    EXPECT_TRUE(second->offsetField()->isEnabled());

    // A stored offset shows in the user's notation, with at most 3 decimals.
    model->setCombineParts({{QStringLiteral("a-0"), true, 0}, {QStringLiteral("a-1"), true, 1.23456}});
    // 1.23456 is shown as offsetText writes it in pt-BR: three decimals, rounded.
    EXPECT_EQ(second->offsetField()->text(), QStringLiteral("1,235"));

    // Typing survives changes of other entries; a new stored value replaces it.
    sheet->activateWindow();
    // The window must be active for setFocus to move focus, and moving focus away is what commits
    // the field later.
    ASSERT_TRUE(QTest::qWaitForWindowActive(sheet.get()));
    second->offsetField()->setFocus();
    second->offsetField()->selectAll();
    QTest::keyClicks(second->offsetField(), QStringLiteral("2,5"));
    // a-1's stored offset is unchanged, so the text being typed, "2,5", is kept.
    model->setCombineParts({{QStringLiteral("a-0"), false, 0}, {QStringLiteral("a-1"), true, 1.23456}});
    EXPECT_EQ(second->offsetField()->text(), QStringLiteral("2,5"));
    first->includeBox()->setFocus(); // leaving the field commits it
    // The commit parses "2,5" in pt-BR to 2.5.
    EXPECT_EQ(model->combineParts()[1].offset, 2.5);
    EXPECT_EQ(second->offsetField()->text(), QStringLiteral("2,5"));

    // Text that is no number goes back to the stored offset.
    second->offsetField()->setFocus();
    second->offsetField()->selectAll();
    // Text that does not parse is dropped on leaving the field, and the stored 2.5 shows again.
    QTest::keyClicks(second->offsetField(), QStringLiteral("dois"));
    first->includeBox()->setFocus();
    EXPECT_EQ(model->combineParts()[1].offset, 2.5);
    EXPECT_EQ(second->offsetField()->text(), QStringLiteral("2,5"));

    // Return commits the typed offset before the export starts.
    second->offsetField()->setFocus();
    second->offsetField()->selectAll();
    QTest::keyClicks(second->offsetField(), QStringLiteral("0,75"));
    // Return both commits the field and triggers "Exportar", so showExport clears.
    QTest::keyClick(second->offsetField(), Qt::Key_Return);
    EXPECT_EQ(model->combineParts()[1].offset, 0.75);
    EXPECT_FALSE(model->showExport());

    // An entry whose song has left the list shows no row; the others keep theirs.
    model->setCombineParts({{QStringLiteral("a-1"), true, 0}, {QStringLiteral("gone"), true, 0}});
    // The surviving entry keeps the same row widget.
    EXPECT_EQ(list->row(QStringLiteral("a-1")), second);
    EXPECT_EQ(list->row(QStringLiteral("a-0")), nullptr);
    // An entry whose song is not listed still gets a row object, but it stays hidden.
    ASSERT_TRUE(list->row(QStringLiteral("gone")));
    EXPECT_FALSE(list->row(QStringLiteral("gone"))->isVisibleTo(list));
}

TEST_F(ExportSheetTest, ExportAndEscape)
{
    listTwoSongs();
    make();
    // Escape closes and changes nothing else.
    QTest::keyClick(sheet.get(), Qt::Key_Escape);
    EXPECT_FALSE(model->showExport());
    EXPECT_FALSE(sheet->isVisible());

    // Disabled, "Exportar" does not start anything, not even from Return.
    model->openExport(Format::Wav, false);
    model->setExportScope(Scope::Marked);
    ASSERT_FALSE(sheet->exportButton()->isEnabled());
    // Return with "Exportar" disabled leaves the sheet open.
    QTest::keyClick(sheet.get(), Qt::Key_Return);
    EXPECT_TRUE(model->showExport());

    // Enabled, it hands over to the model: the sheet closes, and the run
    // (without a WAV folder yet) asks for one.
    model->setExportScope(Scope::All);
    // No WAV destination was set in this test, so after the sheet closes, the run asks for a
    // folder through the panel service.
    sheet->exportButton()->click();
    EXPECT_FALSE(model->showExport());
    EXPECT_FALSE(sheet->isVisible());
    // The panel request may come after the click returns, so the test waits for it.
    ASSERT_TRUE(testkit::waitUntil([&] { return !model.panels->shown.empty(); }));
    EXPECT_EQ(model.panels->shown[0].title, QStringLiteral("Pasta dos WAVs"));
}

} // namespace
} // namespace tapegrove

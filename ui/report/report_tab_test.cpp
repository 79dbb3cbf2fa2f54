/*
 * Drives ReportTab through a fake model and checks the text, visibility and enabled state of its
 * widgets. Each test lists songs, selects one and then builds the tab. It then changes the
 * selection, damage, log or busy state through testkit internals and checks that the existing
 * widgets follow. The fixture clears damage after listing, and imageAt gives an image its own URL,
 * unreadable sectors, sector-map flag and parts.
 */
#include "ui/report/report_tab.h"

#include "testing/backup_builder.h"
#include "testing/fake_services.h"
#include "testing/model_internals.h"
#include "testing/model_songs.h"
#include "testing/record_builders.h"
#include "testing/user_folders.h"
#include "ui/report/log_view.h"
#include "ui/report/report_section.h"

#include <QCoreApplication>
#include <QLabel>
#include <QPushButton>
#include <QScrollBar>
#include <QTextBlock>
#include <QTextCursor>

#include <gtest/gtest.h>

namespace tapegrove {
namespace {

using testkit::event;
using testkit::song;
using testkit::vtrack;

// The blank image's bytes under another name, with its own sector facts.
ImageRef imageAt(const QString& url, std::vector<std::int64_t> bad, bool mapFound, QStringList parts)
{
    // Only the bytes are borrowed; the URL, bad sectors, map flag and parts belong to this image.
    const ImageRef blank = testkit::blankImage();
    return std::make_shared<const ArchiveImage>(
        ArchiveVolume{url, blank->data(), std::move(bad), mapFound, std::move(parts)});
}

// Each test gets its own user folders and fake model, and makeTab builds the tab on demand.
struct ReportTabTest : ::testing::Test {
    // The songs' takes are not in the image, so the model finds them silent;
    // a test sets the damage it wants afterwards.
    void list(const std::vector<MusicProject>& songs, const QString& selected, ImageRef image = testkit::blankImage())
    {
        testkit::listAndSelect(*model, songs, selected, std::move(image));
        setDamage({});
    }
    void setDamage(DamageMap damage) { testkit::internals(*model).selectedSong().setDamage(std::move(damage)); }
    ReportTab& makeTab()
    {
        // Built after list, so the constructor's first refresh already sees the selection.
        tab = std::make_unique<ReportTab>(*model);
        tab->resize(760, 640);
        tab->show(); // the log box follows the log while it is shown
        return *tab;
    }

    testkit::UserFolders folders;
    testkit::FakeModel model;
    std::unique_ptr<ReportTab> tab;
};

// With no damage and no sector map, the status is a plain success that names the missing map. The
// empty damage, issue and tip labels are hidden rather than left blank.
TEST_F(ReportTabTest, SoundSongWithoutSectorMap)
{
    MusicProject plain = song(QStringLiteral("a"), {vtrack(1, 1, {event(0, 44100, 0, "TAKE0001")})});
    list({plain}, plain.id);
    ReportTab& view = makeTab();
    EXPECT_EQ(view.integritySection()->title()->text(), QStringLiteral("Integridade"));
    EXPECT_EQ(view.tempoSection()->title()->text(), QStringLiteral("Andamento"));
    EXPECT_EQ(view.imageSection()->title()->text(), QStringLiteral("Imagem do CD"));
    EXPECT_EQ(view.logSection()->title()->text(), QStringLiteral("Registro"));
    EXPECT_EQ(view.status()->text(),
              QStringLiteral("Backup consistente (mapa de setores do IsoBuster não encontrado)."));
    EXPECT_FALSE(view.statusWarns());
    EXPECT_TRUE(view.damageLines()->isHidden());
    EXPECT_TRUE(view.issueLines()->isHidden());
    EXPECT_TRUE(view.tip()->isHidden());
    // Without tempo candidates, the tempo section still shows a line saying none was found.
    EXPECT_EQ(view.tempoLines()->text(), QStringLiteral("Andamento: não encontrado no backup."));
    EXPECT_EQ(view.volumes()->text(), QStringLiteral("/imagens/CD.ibq"));
    EXPECT_EQ(view.digest()->text(), QStringLiteral("SHA-256: ") + model->choice()->image->digest());
    // The digest is the 64-character hex form of a SHA-256 hash and, like the volume list, is
    // selectable for copying.
    EXPECT_EQ(model->choice()->image->digest().size(), 64);
    EXPECT_TRUE(view.volumes()->textInteractionFlags() & Qt::TextSelectableByMouse);
    EXPECT_TRUE(view.digest()->textInteractionFlags() & Qt::TextSelectableByMouse);
}

TEST_F(ReportTabTest, SongsOfOneImageWithUnreadableSectors)
{
    std::vector<std::int64_t> bad;
    // Sectors 5000 to 5011 make twelve unreadable sectors, the count the status names below.
    for (std::int64_t sector = 5000; sector < 5012; ++sector)
        bad.push_back(sector);
    const ImageRef image =
        imageAt(QStringLiteral("/imagens/Disco/CD.VSIMG"), bad, true,
                {QStringLiteral("/imagens/Disco/CD.VSIMG"), QStringLiteral("/imagens/Disco 2/CD.vsimg")});
    MusicProject clean = song(QStringLiteral("a"), {vtrack(1, 1, {event(0, 44100, 0, "TAKE0001")})});
    MusicProject hit = song(QStringLiteral("b"), {vtrack(1, 1, {event(0, 44100, 0, "TAKE0002")}),
                                                  vtrack(3, 2, {event(0, 88200, 0, "TAKE0003")})});
    list({clean, hit}, clean.id, image);
    ReportTab& view = makeTab();
    QLabel* status = view.status();
    // None of the clean song's ranges are damaged, so the status reports the sector count without
    // a warning.
    EXPECT_EQ(status->text(), QStringLiteral("O CD tem 12 setor(es) não lido(s), mas nenhum afeta esta música."));
    // Both parts of the image are listed, one per line.
    EXPECT_EQ(view.volumes()->text(), QStringLiteral("/imagens/Disco/CD.VSIMG\n/imagens/Disco 2/CD.vsimg"));

    // The other song's takes cover some of them (the model's damage of the selection).
    model->setSelectedProject(hit.id);
    // The key "3-2" names track 3, V-Track 2. Positions 22050 to 44100 show as 0:00.50 to 0:01.00,
    // so 44100 make one second.
    setDamage({{QStringLiteral("3-2"), {{22050, 44100}}}});
    // The same label object, refilled rather than replaced.
    EXPECT_EQ(view.status(), status);
    EXPECT_EQ(status->text(), QStringLiteral("1 V-Track(s) com trechos danificados (saem em silêncio)"));
    EXPECT_TRUE(view.statusWarns());
    EXPECT_EQ(view.damageLines()->text(), QStringLiteral("Pista 03 · V-Track 02: 0:00.50–0:01.00"));
    EXPECT_TRUE(view.issueLines()->isHidden());
    EXPECT_FALSE(view.tip()->isHidden());
    EXPECT_TRUE(view.tip()->text().startsWith(QStringLiteral("Dica: limpar o CD e lê-lo de novo")));

    // Clearing the damage takes the warning, the damage lines and the tip away again, on the same
    // tab.
    setDamage({});
    EXPECT_FALSE(view.statusWarns());
    EXPECT_TRUE(view.damageLines()->isHidden());
    EXPECT_TRUE(view.tip()->isHidden());
}

TEST_F(ReportTabTest, IssuesWithoutSilentRanges)
{
    MusicProject flawed = song(QStringLiteral("a"), {vtrack(1, 1, {event(0, 44100, 0, "TAKE0001")})});
    flawed.issues = {QStringLiteral("Eventos sobrepostos na pista 1"), QStringLiteral("Take fragmentado: TAKE0001")};
    TempoCandidate tempo = testkit::tempoEntry(1200, 0, 19);
    flawed.metadata.tempoCandidates = {tempo, testkit::tempoEntry(900, 8, 19)};
    list({flawed}, flawed.id);
    ReportTab& view = makeTab();
    // Issues alone count zero damaged V-Tracks in the status. The issue list, with each line
    // bulleted, and the rereading tip are still shown.
    EXPECT_EQ(view.status()->text(), QStringLiteral("0 V-Track(s) com trechos danificados (saem em silêncio)"));
    EXPECT_TRUE(view.damageLines()->isHidden());
    EXPECT_EQ(view.issueLines()->text(),
              QStringLiteral("• Eventos sobrepostos na pista 1\n• Take fragmentado: TAKE0001"));
    EXPECT_EQ(view.tip()->text(), QStringLiteral("Dica: reler o CD em outro drive e completar a imagem no IsoBuster "
                                                 "pode recuperar esses setores."));
    const QStringList tempoLines = view.tempoLines()->text().split(QLatin1Char('\n'));
    // Two candidates give two lines. The first entry's 1200 reads as 120 BPM, and the second
    // describes a tempo change at a bar.
    ASSERT_EQ(tempoLines.size(), 2);
    EXPECT_TRUE(tempoLines[0].startsWith(QStringLiteral("Andamento: 120 BPM"))) << tempoLines[0].toStdString();
    EXPECT_TRUE(tempoLines[1].contains(QStringLiteral("muda no compasso"))) << tempoLines[1].toStdString();
}

TEST_F(ReportTabTest, LogIsShownAndCleared)
{
    MusicProject plain = song(QStringLiteral("a"), {vtrack(1, 1, {})});
    list({plain}, plain.id);
    ReportTab& view = makeTab();
    // An empty log shows a placeholder line and leaves nothing to clear.
    EXPECT_EQ(view.log()->toPlainText(), QStringLiteral("Nenhuma operação realizada."));
    EXPECT_FALSE(view.clearLogButton()->isEnabled());

    testkit::internals(*model).jobStatus().appendLog(QStringLiteral("Exportado: a.wav"));
    testkit::internals(*model).jobStatus().appendLog(QStringLiteral("Exportado: b.wav"));
    // Each appended line is followed by a line feed, hence startsWith rather than equality.
    EXPECT_TRUE(view.log()->toPlainText().startsWith(QStringLiteral("Exportado: a.wav\nExportado: b.wav")));
    EXPECT_TRUE(view.clearLogButton()->isEnabled());

    // The click empties the model's log. The tab then returns to the placeholder and disables the
    // button.
    view.clearLogButton()->click();
    EXPECT_TRUE(model->log().isEmpty());
    EXPECT_EQ(view.log()->toPlainText(), QStringLiteral("Nenhuma operação realizada."));
    EXPECT_FALSE(view.clearLogButton()->isEnabled());
}

// Emptied and written again, longer, while the tab is hidden: shown again,
// the box holds the new log, not the old one with the new one's end.
TEST_F(ReportTabTest, ALogEmptiedWhileHiddenIsTakenAnew)
{
    MusicProject plain = song(QStringLiteral("a"), {vtrack(1, 1, {})});
    list({plain}, plain.id);
    ReportTab& view = makeTab();
    JobStatus& job = testkit::internals(*model).jobStatus();
    job.appendLog(QStringLiteral("velha"));
    // In the box, each log line ends with a line feed.
    ASSERT_EQ(view.log()->toPlainText(), QStringLiteral("velha\n"));
    view.hide();
    job.clearLog();
    job.appendLog(QStringLiteral("nova"));
    job.appendLog(QStringLiteral("outra"));
    // While hidden, the box does not follow the log.
    EXPECT_EQ(view.log()->toPlainText(), QStringLiteral("velha\n")) << "hidden, it waits";
    view.show();
    // Once shown, the box reloads the whole new log instead of appending to the old text.
    EXPECT_EQ(view.log()->toPlainText(), QStringLiteral("nova\noutra\n"));
}

// Text the user selected in the box stays selected while lines arrive, and
// the latest lines stay in sight.
TEST_F(ReportTabTest, ASelectionSurvivesNewLines)
{
    MusicProject plain = song(QStringLiteral("a"), {vtrack(1, 1, {})});
    list({plain}, plain.id);
    ReportTab& view = makeTab();
    JobStatus& job = testkit::internals(*model).jobStatus();
    for (int i = 0; i < 40; ++i)
        job.appendLog(QStringLiteral("linha %1").arg(i));
    LogView& box = *view.log();
    QTextCursor selection(box.document());
    selection.setPosition(0);
    // Positions 0 to 8 cover "linha 0" and the break after it.
    selection.setPosition(8, QTextCursor::KeepAnchor);
    box.setTextCursor(selection);
    const QString firstLine = QStringLiteral("linha 0\u2029"); // a selection's line break is a paragraph separator
    // The selection is checked before the new line arrives, so the check after it compares like
    // with like.
    ASSERT_EQ(box.textCursor().selectedText(), firstLine);

    job.appendLog(QStringLiteral("linha nova"));
    EXPECT_EQ(box.textCursor().selectedText(), firstLine);
    // The scroll stays at the bottom, so the new line is in sight while the selection is kept.
    EXPECT_EQ(box.verticalScrollBar()->value(), box.verticalScrollBar()->maximum());
    EXPECT_TRUE(box.toPlainText().endsWith(QStringLiteral("linha nova\n")));
}

// A short log reads as lines of text; a long one is held in a box of bounded
// height that shows its latest lines.
TEST_F(ReportTabTest, TheLogBoxGrowsWithTheLogUpToAPoint)
{
    MusicProject plain = song(QStringLiteral("a"), {vtrack(1, 1, {})});
    list({plain}, plain.id);
    ReportTab& view = makeTab();
    LogView& box = *view.log();
    const int empty = box.height();
    for (int i = 0; i < 3; ++i)
        testkit::internals(*model).jobStatus().appendLog(QStringLiteral("linha %1").arg(i));
    // Lets pending events run before the box's height is read.
    QCoreApplication::processEvents();
    EXPECT_GT(box.height(), empty);
    // A scroll maximum of zero means all three lines fit without scrolling.
    EXPECT_EQ(box.verticalScrollBar()->maximum(), 0) << "three lines in full";
    const int three = box.height();

    for (int i = 3; i < 200; ++i)
        testkit::internals(*model).jobStatus().appendLog(QStringLiteral("linha %1").arg(i));
    QCoreApplication::processEvents();
    EXPECT_GT(box.height(), three);
    // Two hundred lines stop growing well short of their full height. kLogLines is 14, so 20 line
    // spacings leave room for the frame and margins.
    EXPECT_LT(box.height(), 20 * box.fontMetrics().lineSpacing());
    EXPECT_GT(box.verticalScrollBar()->maximum(), 0);
    EXPECT_EQ(box.verticalScrollBar()->value(), box.verticalScrollBar()->maximum()) << "the latest lines in sight";
    // The last line at the bottom, above the empty one its line feed opens.
    QTextBlock bottom = box.cursorForPosition(QPoint(4, box.viewport()->height() - 2)).block();
    if (bottom.text().isEmpty())
        bottom = bottom.previous();
    EXPECT_EQ(bottom.text(), QStringLiteral("linha 199"));
}

TEST_F(ReportTabTest, WhileBusyOnlySavingTheInformationIsOff)
{
    MusicProject plain = song(QStringLiteral("a"), {vtrack(1, 1, {})});
    list({plain}, plain.id,
         imageAt(QStringLiteral("/imagens/Um/CD.vsimg"), {}, true,
                 {QStringLiteral("/imagens/Um/CD.vsimg"), QStringLiteral("/imagens/Dois/CD.vsimg")}));
    ReportTab& view = makeTab();
    // Appending a line first gives the log something to clear, so the clear button's state shows
    // that busy leaves it alone.
    testkit::internals(*model).jobStatus().appendLog(QStringLiteral("linha"));
    testkit::internals(*model).jobStatus().setBusy(true);
    EXPECT_FALSE(view.saveInformationButton()->isEnabled());
    EXPECT_TRUE(view.revealButton()->isEnabled());
    EXPECT_TRUE(view.clearLogButton()->isEnabled());
    EXPECT_EQ(view.revealButton()->text(), QStringLiteral("Mostrar imagem no gerenciador de arquivos"));

    // The first disc's image file is shown.
    view.revealButton()->click();
    // The reveal goes to the image's URL, which is the first of its two parts.
    EXPECT_EQ(model.reveal->revealed, std::vector<QString>{QStringLiteral("/imagens/Um/CD.vsimg")});

    testkit::internals(*model).jobStatus().setBusy(false);
    EXPECT_TRUE(view.saveInformationButton()->isEnabled());
    // The save panel is set to be cancelled, so the click only opens it: one panel with its title,
    // and no line added to the log.
    model.panels->willCancel();
    view.saveInformationButton()->click();
    ASSERT_EQ(model.panels->shown.size(), 1u);
    EXPECT_EQ(model.panels->shown[0].title, QStringLiteral("Salvar informações do projeto"));
    EXPECT_EQ(view.log()->toPlainText(), QStringLiteral("linha\n"));
}

} // namespace
} // namespace tapegrove

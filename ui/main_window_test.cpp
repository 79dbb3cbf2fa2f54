#include "ui/main_window.h"

#include "ui/app_menus.h"
#include "ui/elided_label.h"
#include "ui/empty_state.h"
#include "ui/lcd_display.h"
#include "ui/mixer/mixer_channel_strip.h"
#include "ui/mixer/mixer_hardware.h"
#include "ui/mixer/vtrack_selector.h"
#include "ui/pill.h"
#include "ui/plain_text.h"
#include "ui/report/log_view.h"
#include "ui/report/report_tab.h"
#include "ui/song_row_delegate.h"
#include "ui/song_sidebar.h"
#include "ui/tapegrove_app.h"
#include "ui/tracks/lane_row.h"
#include "ui/tracks/tracks_toolbar.h"
#include "ui/widget_test_support.h"
#include "ui/window_rules.h"

#include "testing/demo_backup.h"

#include <QAction>
#include <QCheckBox>
#include <QDialog>
#include <QHelpEvent>
#include <QListView>
#include <QMenu>
#include <QMenuBar>
#include <QMessageBox>
#include <QMimeData>
#include <QPointer>
#include <QPushButton>
#include <QSignalSpy>
#include <QSplitter>
#include <QStackedWidget>
#include <QTest>
#include <QTextDocument>
#include <QThreadPool>
#include <QToolButton>

namespace tapegrove {
namespace {

using testkit::WindowFixture;

QStringList menuTitles(QMenuBar* bar)
{
    QStringList titles;
    for (QAction* action : bar->actions())
        titles.append(action->text());
    return titles;
}

TEST_F(WindowFixture, MenuBarFollowsTheModel)
{
    window = makeWindow();
    EXPECT_EQ(menuTitles(window->menuBar()), (QStringList{"Arquivo", "Exportar", "Exibir", "Ajuda"}));
    AppMenus& menus = window->menus();
    EXPECT_EQ(menus.action(Command::AddImages)->shortcut(), QKeySequence(QStringLiteral("Ctrl+O")));
    EXPECT_EQ(menus.action(Command::ToggleInspector)->shortcut(), QKeySequence(QStringLiteral("Ctrl+Alt+I")));
    EXPECT_FALSE(menus.action(Command::Export)->isEnabled());
    EXPECT_FALSE(menus.action(Command::OpenMixer)->isEnabled());
    EXPECT_FALSE(menus.scenesMenu()->isEnabled());

    listTwoSongs();
    EXPECT_TRUE(menus.action(Command::Export)->isEnabled());
    EXPECT_TRUE(menus.action(Command::Combine)->isEnabled());
    EXPECT_TRUE(menus.scenesMenu()->isEnabled());

    // The mixer's preparation makes the model busy: exports stop, its cancel starts.
    model->setMainTab(TapegroveModel::MainTab::Mixer);
    model->prepareMixer(false);
    ASSERT_TRUE(model->busy());
    EXPECT_FALSE(menus.action(Command::Export)->isEnabled());
    EXPECT_TRUE(menus.action(Command::ProjectInfo)->isEnabled());
    EXPECT_TRUE(menus.action(Command::CancelMixerPreparation)->isEnabled());
    window->run(Command::CancelMixerPreparation);
    EXPECT_FALSE(model.mixer->preparing());
    EXPECT_FALSE(model->busy());
    EXPECT_FALSE(menus.action(Command::CancelMixerPreparation)->isEnabled());
    EXPECT_TRUE(menus.action(Command::Export)->isEnabled());
}

TEST_F(WindowFixture, ServicesNotBuiltKeepTheirCommandsDisabled)
{
    window = makeWindow(ShellFeatures{});
    listTwoSongs();
    for (const Command command : {Command::ReadCD, Command::EjectCD, Command::Export, Command::MigrateAbleton,
                                  Command::WavFolder, Command::PrepareMixer, Command::PlayMix})
        EXPECT_FALSE(window->menus().action(command)->isEnabled()) << MenuCommands::title(command);
    EXPECT_FALSE(window->toolbarAction(ToolbarButton::ReadCD)->isEnabled());
    EXPECT_FALSE(window->toolbarAction(ToolbarButton::Export)->isEnabled());
    EXPECT_TRUE(window->menus().action(Command::OpenMixer)->isEnabled());
    // Triggered anyway (say by a stale shortcut), they do nothing.
    window->run(Command::ReadCD);
    EXPECT_FALSE(model->showReadCD());
    window->run(Command::MigrateAbleton);
    window->run(Command::Combine);
    EXPECT_EQ(model->exportFormat(), TapegroveModel::ExportFormat::Wav);
    EXPECT_FALSE(model->exportCombine());
    for (const Command command :
         {Command::WavFolder, Command::AbletonFolder, Command::AbletonTemplate, Command::ProjectInfo})
        window->run(command);
    EXPECT_TRUE(model.panels->shown.empty());
}

// The export items open the sheet with their format; while a run is busy a
// stale shortcut changes nothing.
TEST_F(WindowFixture, ExportCommandsChooseTheFormat)
{
    window = makeWindow();
    listTwoSongs();
    using Format = TapegroveModel::ExportFormat;
    window->run(Command::MigrateDawproject);
    EXPECT_EQ(model->exportFormat(), Format::Dawproject);
    window->run(Command::Combine);
    EXPECT_EQ(model->exportFormat(), Format::Ableton);
    EXPECT_TRUE(model->exportCombine());
    EXPECT_EQ(model->combineParts().size(), 2u);
    window->run(Command::Export);
    EXPECT_EQ(model->exportFormat(), Format::Ableton);
    EXPECT_FALSE(model->exportCombine());
    testkit::internals(*model).jobStatus().setBusy(true);
    window->run(Command::ExportAaf);
    EXPECT_EQ(model->exportFormat(), Format::Ableton);
    window->toolbarAction(ToolbarButton::Export)->trigger();
    EXPECT_FALSE(model->showExport());
}

TEST_F(WindowFixture, EjectCDAsksTheReader)
{
    window = makeWindow();
    window->run(Command::EjectCD);
    // The fake reader has no drives: the ejection fails and says so after the drive settles.
    EXPECT_TRUE(testkit::waitUntil([&] { return model.cdReader->ejectMessage().has_value(); }, 5000));
    EXPECT_EQ(model.cdReader->ejectMessage().value_or(QString()),
              QStringLiteral("Não deu para ejetar. Use o botão do próprio drive."));
}

TEST_F(WindowFixture, CommandsReachTheModel)
{
    window = makeWindow();
    listTwoSongs();
    using Tab = TapegroveModel::MainTab;
    const std::pair<Command, Tab> tabs[] = {
        {Command::TabScenes, Tab::Scenes},
        {Command::TabReport, Tab::Report},
        {Command::TabTracks, Tab::Tracks},
        {Command::TabMixer, Tab::Mixer},
    };
    for (const auto& [command, tab] : tabs) {
        window->menus().action(command)->trigger();
        EXPECT_EQ(model->mainTab(), tab) << MenuCommands::title(command);
    }
    // Entering the mixer tab hands it the transport.
    EXPECT_TRUE(model->mixerTransport());

    window->run(Command::TabTracks);
    window->run(Command::PlayMix);
    EXPECT_EQ(model->mainTab(), Tab::Mixer) << "the tab switches before the mixer works";
    EXPECT_EQ(model.mixer->prepareCount, 1);
    model.mixer->completePreparation();
    EXPECT_EQ(model.mixer->calls.back(), QStringLiteral("play"));

    window->run(Command::MixFromStart);
    EXPECT_EQ(model.mixer->seeks.back(), 0.0);

    const bool inspector = model->showInspector();
    window->run(Command::ToggleInspector);
    EXPECT_EQ(model->showInspector(), !inspector);
    EXPECT_EQ(window->inspectorPane()->isHidden(), inspector);

    // The folder, template and project-information commands ask through the file panels.
    const std::pair<Command, const char*> asking[] = {
        {Command::WavFolder, "Pasta dos WAVs"},
        {Command::AbletonFolder, "Pasta dos projetos do Ableton"},
        {Command::AbletonTemplate, "Modelo do Ableton"},
        {Command::ProjectInfo, "Salvar informações do projeto"},
    };
    for (const auto& [command, title] : asking) {
        model.panels->willCancel();
        const std::size_t before = model.panels->shown.size();
        window->run(command);
        ASSERT_EQ(model.panels->shown.size(), before + 1) << MenuCommands::title(command);
        EXPECT_EQ(model.panels->shown.back().title, QString::fromUtf8(title));
    }
    model.panels->willChoose({folders.root()});
    window->run(Command::WavFolder);
    EXPECT_EQ(model->destination(), folders.root());

    window->run(Command::RemoveDuplicates);
    EXPECT_EQ(model->status(), QStringLiteral("Nenhuma música repetida."));
    window->run(Command::ClearList);
    EXPECT_TRUE(model->choices().empty());
    EXPECT_EQ(window->detailStack()->currentWidget(), &window->emptyState());

    model.panels->willCancel();
    const std::size_t asked = model.panels->shown.size();
    window->run(Command::AddImages);
    ASSERT_EQ(model.panels->shown.size(), asked + 1);
    EXPECT_EQ(model.panels->shown.back().title, QStringLiteral("Selecionar imagens Roland"));
}

TEST_F(WindowFixture, SceneMenuListsTheSongsScenes)
{
    window = makeWindow();
    listTwoSongs();
    QMenu* scenes = window->menus().scenesMenu();
    EXPECT_TRUE(scenes->actions().isEmpty());
    MixScene saved;
    saved.index = 0;
    saved.vtracks.fill(1);
    MixScene third = saved;
    third.index = 3;
    third.vtracks[0] = 4;
    testkit::internals(*model).selectedSong().setScenes({saved, third});
    ASSERT_EQ(scenes->actions().size(), 2);
    EXPECT_EQ(scenes->actions()[0]->text(), QStringLiteral("Mix ao salvar"));
    EXPECT_EQ(scenes->actions()[1]->text(), QStringLiteral("Cena 3"));

    scenes->actions()[1]->trigger();
    EXPECT_EQ(model->mainTab(), TapegroveModel::MainTab::Mixer);
    EXPECT_EQ(model->activeScene(), 3);
    EXPECT_EQ(model->currentMixerState().channels[0].vtrack, 4);
}

TEST_F(WindowFixture, TitleFollowsTheSession)
{
    window = makeWindow();
    EXPECT_EQ(window->windowTitle(), QStringLiteral("Tapegrove"));
    testkit::internals(*model).sessions().setSessionURL(QStringLiteral("/tmp/Banda.vssession"));
    EXPECT_EQ(window->windowTitle(), QStringLiteral("Banda"));
    testkit::internals(*model).sessions().setSessionDirty(true);
    EXPECT_EQ(window->windowTitle(), QStringLiteral("Banda — editada"));
    testkit::internals(*model).sessions().setSessionDirty(false);
    EXPECT_EQ(window->windowTitle(), QStringLiteral("Banda"));
}

TEST_F(WindowFixture, GeometryAndPanes)
{
    window = makeWindow();
    window->resize(WindowRules::kDefaultSize);
    window->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(window.get()));
    EXPECT_EQ(window->minimumSize(), QSize(1080, 680));
    const QList<int> sizes = window->splitter()->sizes();
    ASSERT_EQ(sizes.size(), 3);
    EXPECT_EQ(sizes[0], 210);
    EXPECT_EQ(sizes[2], 270);
    // At least 180, more when its action bar needs it.
    EXPECT_GE(window->sidebarPane()->minimumWidth(), 180);
    EXPECT_EQ(window->sidebarPane()->maximumWidth(), 320);
    EXPECT_EQ(window->inspectorPane()->minimumWidth(), 230);
    EXPECT_EQ(window->inspectorPane()->maximumWidth(), 380);
    EXPECT_EQ(window->detailStack()->currentWidget(), &window->emptyState());
    listTwoSongs();
    EXPECT_EQ(window->detailStack()->currentWidget(), window->songPane());
    // Selecting another song clears the marks and stops the preview first.
    model->setSelectedTracks({QStringLiteral("1-1")});
    const int stops = model.player->stopCount;
    model->setSelectedProject(QStringLiteral("a-1"));
    EXPECT_TRUE(model->selectedTracks().empty());
    EXPECT_EQ(model.player->stopCount, stops + 1);
    window->close();
    EXPECT_EQ(model.mixer->calls.back(), QStringLiteral("unload"));
}

TEST_F(WindowFixture, DropsGoToTheModel)
{
    window = makeWindow();
    window->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(window.get()));
    QMimeData data;
    data.setUrls({QUrl(QStringLiteral("https://example.com/CD.ibq")),
                  QUrl::fromLocalFile(folders.root() + QStringLiteral("/leia-me.txt"))});
    const QPoint at = window->rect().center();
    QDragEnterEvent enter(at, Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(window.get(), &enter);
    EXPECT_TRUE(enter.isAccepted());
    QDropEvent drop(at, Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(window.get(), &drop);
    EXPECT_TRUE(drop.isAccepted());
    // Nothing to load: the model says which files it takes.
    EXPECT_TRUE(model->log().contains(QStringLiteral("Somente imagens IBP/IBQ")));
    EXPECT_FALSE(model->busy());
}

// The mixer's V-Track menu: a V-Track without a name is its number alone.
TEST_F(WindowFixture, TheStripsVTrackMenuLeavesNoSeparatorHanging)
{
    listTwoSongs();
    window = makeWindow();
    window->show();
    model->setMainTab(TapegroveModel::MainTab::Mixer);
    const auto items = [this] {
        QStringList texts;
        for (MixerChannelStrip* strip : window->findChildren<MixerChannelStrip*>()) {
            strip->selector()->fillMenu();
            for (const QAction* action : strip->selector()->menu()->actions())
                texts.append(action->text());
        }
        return texts;
    };
    ASSERT_TRUE(window->findChildren<MixerChannelStrip*>().first()->isVisible());
    EXPECT_EQ(items(), QStringList{QStringLiteral("V1")});
    model->renameTrack(QStringLiteral("1-1"), QStringLiteral("Voz"));
    EXPECT_EQ(items(), QStringList{QString::fromUtf8("V1 · Voz")});
    window->close(); // as the application does: the mixer is let go while the window lives
}

TEST_F(WindowFixture, SheetsFollowTheirFlags)
{
    window = makeWindow();
    window->show();
    // No read-CD sheet registered: the request falls back.
    model->setShowReadCD(true);
    EXPECT_FALSE(model->showReadCD());

    int made = 0;
    window->setSheetFactory(MainWindow::Sheet::ReadCD, [&made](QWidget* parent) {
        ++made;
        return new QDialog(parent);
    });
    model->setShowReadCD(true);
    QDialog* sheet = window->sheet(MainWindow::Sheet::ReadCD).dialog();
    ASSERT_TRUE(sheet);
    EXPECT_EQ(made, 1);
    EXPECT_TRUE(sheet->isVisible());
    EXPECT_EQ(sheet->windowModality(), Qt::WindowModal);
    sheet->reject();
    EXPECT_FALSE(model->showReadCD()) << "closing the sheet clears its flag";

    model->setShowReadCD(true);
    ASSERT_TRUE(window->sheet(MainWindow::Sheet::ReadCD).dialog());
    model->setShowReadCD(false);
    EXPECT_FALSE(window->sheet(MainWindow::Sheet::ReadCD).dialog()) << "clearing the flag closes the sheet";
    EXPECT_EQ(made, 2);
}

TEST_F(WindowFixture, KeptSheetIsShownAgain)
{
    window = makeWindow();
    window->show();
    int made = 0;
    window->setSheetFactory(
        MainWindow::Sheet::ReadCD,
        [&made](QWidget* parent) {
            ++made;
            return new QDialog(parent);
        },
        SheetPresenter::Lifetime::Kept);
    model->setShowReadCD(true);
    QPointer<QDialog> sheet = window->sheet(MainWindow::Sheet::ReadCD).dialog();
    ASSERT_TRUE(sheet);
    EXPECT_TRUE(sheet->isVisible());
    EXPECT_EQ(sheet->windowModality(), Qt::WindowModal);
    sheet->reject();
    EXPECT_FALSE(model->showReadCD()) << "closing the sheet clears its flag";
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    ASSERT_TRUE(sheet) << "a kept sheet is not deleted";
    EXPECT_FALSE(sheet->isVisible());

    model->setShowReadCD(true);
    EXPECT_EQ(window->sheet(MainWindow::Sheet::ReadCD).dialog(), sheet.data());
    EXPECT_TRUE(sheet->isVisible());
    model->setShowReadCD(false);
    EXPECT_FALSE(sheet->isVisible());
    EXPECT_EQ(made, 1);
}

// A sheet that will not close yet (it follows work still running).
class StubbornSheet : public QDialog {
public:
    using QDialog::QDialog;
    bool willClose = false;
    void reject() override
    {
        if (willClose)
            QDialog::reject();
    }
};

TEST_F(WindowFixture, SheetThatRefusesToCloseKeepsItsFlag)
{
    for (const auto lifetime : {SheetPresenter::Lifetime::PerShowing, SheetPresenter::Lifetime::Kept}) {
        window = makeWindow();
        window->show();
        window->setSheetFactory(
            MainWindow::Sheet::Export, [](QWidget* parent) { return new StubbornSheet(parent); }, lifetime);
        model->setShowExport(true);
        auto* sheet = static_cast<StubbornSheet*>(window->sheet(MainWindow::Sheet::Export).dialog());
        ASSERT_TRUE(sheet);
        model->setShowExport(false);
        EXPECT_TRUE(model->showExport());
        EXPECT_TRUE(sheet->isVisible());
        EXPECT_EQ(window->sheet(MainWindow::Sheet::Export).dialog(), sheet);

        sheet->willClose = true;
        model->setShowExport(false);
        EXPECT_FALSE(model->showExport());
        EXPECT_FALSE(sheet->isVisible());
        window.reset();
    }
}

TEST_F(WindowFixture, ShortcutsWorkWithoutOpeningTheMenu)
{
    window = makeWindow();
    listTwoSongs();
    window->show();
    window->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(window.get()));
    QTest::keyClick(window.get(), Qt::Key_2, Qt::ControlModifier);
    EXPECT_EQ(model->mainTab(), TapegroveModel::MainTab::Scenes);
    QTest::keyClick(window.get(), Qt::Key_4, Qt::ControlModifier);
    EXPECT_EQ(model->mainTab(), TapegroveModel::MainTab::Mixer);
    const bool inspector = model->showInspector();
    QTest::keyClick(window.get(), Qt::Key_I, Qt::ControlModifier | Qt::AltModifier);
    EXPECT_EQ(model->showInspector(), !inspector);
}

TEST_F(WindowFixture, AboutPanelAndQuit)
{
    window = makeWindow();
    window->show();
    window->run(Command::About);
    auto* about = window->findChild<QMessageBox*>();
    ASSERT_TRUE(about);
    EXPECT_EQ(about->windowTitle(), QStringLiteral("Sobre Tapegrove"));
    EXPECT_EQ(about->textFormat(), Qt::PlainText);
    EXPECT_TRUE(about->text().endsWith(
        QStringLiteral("Recuperação de backups Roland VS-1680.\nLGPL-3.0-or-later. Código-fonte e licença incluídos no "
                       "aplicativo.")));
    about->close();

    window->run(Command::Quit);
    EXPECT_FALSE(window->isVisible());
    EXPECT_EQ(model.mixer->calls.back(), QStringLiteral("unload"));
}

// What a button shows of its text: "&&" is one "&", a lone "&" marks a shortcut.
QString shownText(const QAbstractButton& button)
{
    QString shown;
    const QString text = button.text();
    for (qsizetype i = 0; i < text.size(); ++i) {
        if (text[i] == QLatin1Char('&') && i + 1 < text.size())
            ++i;
        shown += text[i];
    }
    return shown;
}

// A button the style draws, whose size hint is the width that shows its text
// whole.
bool styleDrawn(const QAbstractButton& button)
{
    return qobject_cast<const QToolButton*>(&button) || qobject_cast<const QPushButton*>(&button)
           || qobject_cast<const QCheckBox*>(&button);
}

// The texts of a window at its smallest size, on every tab: each button is as
// wide as it needs to show its text (or cut with its whole text as the
// tooltip), each fader scale label has a box inside its fader that holds it,
// and the tracks toolbar's counts either fit or are cut with their whole text
// as the tooltip.
TEST_F(WindowFixture, NoTextIsCutAtTheSmallestSize)
{
    window = makeWindow();
    listTwoSongs();
    model->setShowInspector(true);
    window->resize(WindowRules::kMinimumSize);
    window->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(window.get()));
    using Tab = TapegroveModel::MainTab;
    for (const Tab tab : {Tab::Tracks, Tab::Scenes, Tab::Report, Tab::Mixer}) {
        model->setMainTab(tab);
        QCoreApplication::processEvents();
        for (const QAbstractButton* button : window->findChildren<QAbstractButton*>()) {
            const auto* tool = qobject_cast<const QToolButton*>(button);
            if (!styleDrawn(*button) || !button->isVisibleTo(window.get()) || button->text().isEmpty()
                || (tool && tool->toolButtonStyle() == Qt::ToolButtonIconOnly && !tool->icon().isNull()))
                continue;
            const int needed = button->sizeHint().width();
            // One that gives way elides and keeps its whole text as the tooltip.
            if (button->width() < needed) {
                EXPECT_EQ(button->toolTip(), shownText(*button))
                    << button->text().toStdString() << ": " << button->width() << " < " << needed << " on tab "
                    << static_cast<int>(tab);
            }
        }
    }

    int labels = 0;
    const QFontMetricsF scale(VSHardwareControl::scaleFont());
    for (const VSHardwareControl* fader : window->findChildren<VSHardwareControl*>()) {
        if (fader->kind() != MixerHardwareKind::Fader || !fader->isVisibleTo(window.get()))
            continue;
        for (const VSHardwareControl::ScaleLabel& label : fader->scaleLabels()) {
            ++labels;
            EXPECT_TRUE(QRectF(fader->rect()).contains(label.box))
                << label.text.toStdString() << " at x " << label.box.x() << " on a fader " << fader->width() << " wide";
            EXPECT_GE(label.box.width(), scale.horizontalAdvance(label.text)) << label.text.toStdString();
        }
    }
    EXPECT_GT(labels, 16 * 3) << "every strip prints its scale";

    model->setMainTab(Tab::Tracks);
    QCoreApplication::processEvents();
    auto* toolbar = window->findChild<TracksToolbar*>();
    ASSERT_TRUE(toolbar);
    ElidedLabel& counts = toolbar->counts();
    if (counts.shownText() != counts.text()) {
        QHelpEvent ask(QEvent::ToolTip, QPoint(2, 2), counts.mapToGlobal(QPoint(2, 2)));
        QCoreApplication::sendEvent(&counts, &ask);
        EXPECT_EQ(counts.toolTip(), counts.text()) << "shown as " << counts.shownText().toStdString();
    }
    window->close();
}

// Whether every change a box's document saw since `changes` began only added
// text at or after `end`: an append, never the log set again.
::testing::AssertionResult onlyAppendedAfter(const QSignalSpy& changes, int end)
{
    if (changes.isEmpty())
        return ::testing::AssertionFailure() << "the box took nothing";
    for (const QList<QVariant>& change : changes) {
        const int from = change[0].toInt();
        const int removed = change[1].toInt();
        if (removed != 0 || from < end)
            return ::testing::AssertionFailure() << "changed at " << from << ", " << removed << " characters removed, "
                                                 << change[2].toInt() << " added; the box ended at " << end;
    }
    return ::testing::AssertionSuccess();
}

// With megabytes of log, as a drop of thousands of missing files leaves: a
// new line is appended to what a shown log box holds, never set whole again,
// and a hidden box takes nothing until it is shown, then the whole log.
TEST_F(WindowFixture, LogBoxesTakeOnlyNewLinesAndOnlyWhileShown)
{
    window = makeWindow();
    window->resize(1080, 680);
    window->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(window.get()));
    JobStatus& job = testkit::internals(*model).jobStatus();
    QStringList missing;
    for (int i = 0; i < 60000; ++i)
        missing.append(QStringLiteral("Arquivo não encontrado: /media/backups/disco %1/CD.ibq").arg(i));
    job.appendLog(missing.join(QLatin1Char('\n')));
    ASSERT_GT(model->log().size(), 3'000'000);

    LogView& start = *window->emptyState().log();
    ASSERT_TRUE(start.isVisible());
    ASSERT_EQ(start.toPlainText(), model->log());
    {
        const QSignalSpy changes(start.document(), &QTextDocument::contentsChange);
        const int end = start.document()->characterCount() - 1;
        job.appendLog(QStringLiteral("Somente imagens IBP/IBQ ou ISO (IsoBuster) ou VSIMG (Ler CD) são aceitas."));
        EXPECT_TRUE(onlyAppendedAfter(changes, end));
        EXPECT_EQ(start.toPlainText(), model->log());
    }

    // A song open on its tracks: neither the start page's box nor the
    // report's is shown, and neither takes anything.
    listTwoSongs();
    ASSERT_FALSE(start.isVisible());
    auto* report = window->findChild<ReportTab*>();
    ASSERT_TRUE(report);
    LogView& reportLog = *report->log();
    ASSERT_FALSE(reportLog.isVisible());
    {
        const QSignalSpy startChanges(start.document(), &QTextDocument::contentsChange);
        const QSignalSpy reportChanges(reportLog.document(), &QTextDocument::contentsChange);
        for (int i = 0; i < 3; ++i)
            job.appendLog(QStringLiteral("Exportado: /música/Balada/0%1 Bateria.wav").arg(i));
        EXPECT_TRUE(startChanges.isEmpty());
        EXPECT_TRUE(reportChanges.isEmpty());
    }

    // Shown, the report's box holds the whole log, then takes the next line alone.
    model->setMainTab(TapegroveModel::MainTab::Report);
    ASSERT_TRUE(reportLog.isVisible());
    EXPECT_EQ(reportLog.toPlainText(), model->log());
    {
        const QSignalSpy changes(reportLog.document(), &QTextDocument::contentsChange);
        const int end = reportLog.document()->characterCount() - 1;
        job.appendLog(QStringLiteral("Metadados salvos: /música/Balada_Metadados"));
        EXPECT_TRUE(onlyAppendedAfter(changes, end));
        EXPECT_EQ(reportLog.toPlainText(), model->log());
    }

    // Back on the start page, its box catches up with all it missed, by appending it.
    {
        const QSignalSpy changes(start.document(), &QTextDocument::contentsChange);
        const int end = start.document()->characterCount() - 1;
        model->setSelectedProject(std::nullopt);
        ASSERT_TRUE(start.isVisible());
        EXPECT_TRUE(onlyAppendedAfter(changes, end));
        EXPECT_EQ(start.toPlainText(), model->log());
    }

    // Emptied and written again while hidden, the log is taken anew when shown.
    model->setSelectedProject(QStringLiteral("a-0"));
    model->setMainTab(TapegroveModel::MainTab::Tracks);
    job.clearLog();
    job.appendLog(QStringLiteral("Sessão aberta: /música/sessão.vssession"));
    model->setMainTab(TapegroveModel::MainTab::Report);
    EXPECT_EQ(reportLog.toPlainText(), model->log());
    window->close();
}

// The tooltip a widget shows when asked: its own, else its nearest ancestor's.
QString askedToolTip(QWidget& widget, QPoint at)
{
    QHelpEvent ask(QEvent::ToolTip, at, widget.mapToGlobal(at));
    QCoreApplication::sendEvent(&widget, &ask);
    for (const QWidget* w = &widget; w; w = w->parentWidget()) {
        if (!w->toolTip().isEmpty())
            return w->toolTip();
    }
    return {};
}

// The demo's song in the application's window at its smallest size, with the
// inspector open and long names: texts are cut (the header's capsules among
// them, on every tab), and whatever is cut has its whole text as its tooltip;
// a capsule shown whole has none.
TEST(CutTexts, ShowTheirWholeTextAsTooltip)
{
    testkit::UserFolders folders;
    const QString image = testkit::writeDemoBackup(folders.root() + QStringLiteral("/demo"));
    {
        TapegroveApp app(desktopServices());
        MainWindow& window = app.window();
        TapegroveModel& model = app.model();
        window.resize(WindowRules::kMinimumSize);
        window.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
        model.load({image});
        ASSERT_TRUE(testkit::waitUntil([&] { return !model.busy(); }));
        model.setShowInspector(true);
        const QString id = model.choices().front().id();
        model.setSelectedProject(id);
        const QString longName = QStringLiteral("Balada gravada no ensaio de sábado, versão final");
        model.renameSong(id, longName);
        const QString trackID = model.choice()->project.tracks.front().id();
        const QString longTrack = QStringLiteral("Violão de doze cordas, microfone da direita, segunda tomada");
        model.renameTrack(trackID, longTrack);
        IdSet open;
        for (const TrackGroup& group : model.groups())
            open.insert(group.id);
        model.setExpanded(open);
        QCoreApplication::processEvents();

        // Texts drawn cut by their own widgets: the LCD's title, a lane's name, the sidebar's row.
        auto* lcd = window.findChild<LcdDisplay*>();
        ASSERT_TRUE(lcd);
        ASSERT_EQ(lcd->title(), longName.toUpper());
        EXPECT_EQ(lcd->toolTip(), plainToolTip(longName.toUpper())) << "cut in its fixed room";

        LaneRow* lane = nullptr;
        for (LaneRow* row : window.findChildren<LaneRow*>()) {
            if (row->isVisibleTo(&window) && row->title() == longTrack)
                lane = row;
        }
        ASSERT_TRUE(lane);
        EXPECT_TRUE(askedToolTip(*lane, lane->textArea().center()).contains(longTrack));
        EXPECT_TRUE(askedToolTip(*lane, QPoint(lane->width() - 4, lane->height() / 2)).isEmpty()) << "over its lane";

        QListView* list = window.findChild<SongSidebar*>()->list();
        auto* delegate = qobject_cast<SongRowDelegate*>(list->itemDelegate());
        ASSERT_TRUE(delegate);
        for (int row = 0; row < list->model()->rowCount(); ++row) {
            const QModelIndex index = list->model()->index(row, 0);
            QStyleOptionViewItem option;
            option.initFrom(list->viewport());
            option.rect = list->visualRect(index);
            option.font = list->font();
            const QString name = index.data(Qt::DisplayRole).toString();
            EXPECT_EQ(delegate->cutTexts(option, index).split(QLatin1Char('\n')).contains(name), name == longName)
                << name.toStdString();
        }

        using Tab = TapegroveModel::MainTab;
        int cutPills = 0;
        for (const Tab tab : {Tab::Tracks, Tab::Scenes, Tab::Report, Tab::Mixer}) {
            model.setMainTab(tab);
            QCoreApplication::processEvents();
            for (ElidedLabel* label : window.findChildren<ElidedLabel*>()) {
                if (!label->isVisibleTo(&window) || label->text().isEmpty())
                    continue;
                const bool pill = qobject_cast<Pill*>(label) != nullptr;
                const QString tip = askedToolTip(*label, label->rect().center());
                if (label->shownText() != label->text()) {
                    cutPills += pill ? 1 : 0;
                    EXPECT_EQ(tip, plainToolTip(label->text()))
                        << "shown as " << label->shownText().toStdString() << " on tab " << static_cast<int>(tab);
                } else if (pill) {
                    EXPECT_TRUE(label->toolTip().isEmpty()) << label->text().toStdString();
                }
            }
        }
        EXPECT_GE(cutPills, 4) << "the capsules are cut at this size, on more than one tab";
        window.close();
    }
    QThreadPool::globalInstance()->waitForDone();
}

// A window destroyed while its mixer console is shown: hiding the console
// reaches the model, which must not call back into a half-destroyed window.
TEST_F(WindowFixture, ADestroyedWindowHearsNoMoreOfItsModel)
{
    listTwoSongs();
    window = makeWindow();
    window->resize(1080, 680);
    window->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(window.get()));
    model->setMainTab(TapegroveModel::MainTab::Mixer);
    QTest::qWait(50);
    window.reset();
    model->setShowInspector(!model->showInspector());
}

} // namespace
} // namespace tapegrove

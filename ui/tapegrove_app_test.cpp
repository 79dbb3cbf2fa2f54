// The real application, with the desktop's services, on an empty list and on
// the demo backup.
#include "ui/tapegrove_app.h"

#include "cdread/cd_reader.h"
#include "model/window_handlers.h"
#include "playback/audio_preview_player.h"
#include "playback/live_mixer_engine.h"
#include "testing/demo_backup.h"
#include "testing/user_folders.h"
#include "ui/app_menus.h"
#include "ui/cdread/read_cd_sheet.h"
#include "ui/empty_state.h"
#include "ui/export/combine_list.h"
#include "ui/export/export_sheet.h"
#include "ui/folder_picker.h"
#include "ui/lcd_display.h"
#include "ui/pill.h"
#include "ui/song_header.h"
#include "ui/status_bar.h"
#include "ui/transport_view.h"

#include <QAbstractButton>
#include <QAction>
#include <QApplication>
#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QImage>
#include <QLabel>
#include <QMenu>
#include <QPushButton>
#include <QRadioButton>
#include <QStackedWidget>
#include <QTabBar>
#include <QTemporaryDir>
#include <QTest>
#include <QThreadPool>
#include <QTimer>
#include <QToolButton>
#include <QWindow>

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <set>

namespace tapegrove {
namespace {

struct TapegroveAppTest : ::testing::Test {
    ~TapegroveAppTest() override { QThreadPool::globalInstance()->waitForDone(); }
    testkit::UserFolders folders;
};

TEST_F(TapegroveAppTest, OpensOnAnEmptyList)
{
    TapegroveApp app(desktopServices());
    MainWindow& window = app.window();
    EXPECT_EQ(window.size(), QSize(1320, 860));
    window.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
    EXPECT_EQ(window.windowTitle(), QStringLiteral("Tapegrove"));
    EXPECT_EQ(window.detailStack()->currentWidget(), &window.emptyState());
    EXPECT_EQ(window.statusStrip().statusLabel()->text(), QStringLiteral("Selecione as imagens dos seus backups."));
    EXPECT_EQ(window.transport().lcd()->title(), QStringLiteral("VS-1680"));
    EXPECT_FALSE(window.menus().action(Command::Export)->isEnabled());
    EXPECT_TRUE(window.menus().action(Command::AddImages)->isEnabled());
    EXPECT_TRUE(app.model().choices().empty());
    window.close();
}

// The commands of the menus and the toolbar that the application enables
// with a song loaded and nothing running: all but the mixer's cancel.
TEST_F(TapegroveAppTest, ServicesOfThisBuildEnableTheirCommands)
{
    const QString image = testkit::writeDemoBackup(folders.root() + QStringLiteral("/demo"));
    TapegroveApp app(desktopServices());
    TapegroveModel& model = app.model();
    EXPECT_TRUE(dynamic_cast<AudioPreviewPlayer*>(&model.previewPlayer()));
    EXPECT_TRUE(dynamic_cast<LiveMixerEngine*>(&model.mixer()));
    ASSERT_TRUE(model.cdReader());
    MainWindow& window = app.window();
    window.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
    model.load({image});
    ASSERT_TRUE(testkit::waitUntil([&] { return !model.busy(); }));
    ASSERT_EQ(model.choices().size(), 2u);

    using C = Command;
    const std::set<Command> disabled{C::CancelMixerPreparation};
    for (int c = 0; c <= static_cast<int>(Command::AboutQt); ++c) {
        const auto command = static_cast<Command>(c);
        EXPECT_EQ(window.menus().action(command)->isEnabled(), !disabled.count(command))
            << MenuCommands::title(command);
    }
    EXPECT_TRUE(window.menus().scenesMenu()->isEnabled());
    EXPECT_TRUE(window.toolbarAction(ToolbarButton::ReadCD)->isEnabled());
    EXPECT_TRUE(window.toolbarAction(ToolbarButton::Export)->isEnabled());
    EXPECT_TRUE(window.transport().playButton()->isEnabled());
    ASSERT_TRUE(testkit::waitUntil([&] { return model.wavesProgress() >= 1.0; }));
    // The overviews are decoded from the takes, not left empty.
    const auto waves = model.waves();
    EXPECT_TRUE(std::any_of(waves.begin(), waves.end(), [](const auto& wave) {
        return std::any_of(wave.second.bins.begin(), wave.second.bins.end(), [](auto bin) { return bin > 0; });
    }));
    window.close();
}

// One read-CD sheet for the window's life: closing it hides it, and the next
// request shows the same one.
TEST_F(TapegroveAppTest, ReadCDSheetIsKept)
{
    TapegroveApp app(desktopServices());
    MainWindow& window = app.window();
    window.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
    window.run(Command::ReadCD);
    auto* sheet = qobject_cast<ReadCDSheet*>(window.sheet(MainWindow::Sheet::ReadCD).dialog());
    ASSERT_TRUE(sheet);
    EXPECT_TRUE(sheet->isVisible());
    EXPECT_TRUE(app.model().showReadCD());
    ASSERT_TRUE(testkit::waitUntil([&] { return !app.model().cdReader()->scanning(); }));

    sheet->reject();
    EXPECT_FALSE(sheet->isVisible());
    EXPECT_FALSE(app.model().showReadCD());
    window.run(Command::ReadCD);
    EXPECT_EQ(window.sheet(MainWindow::Sheet::ReadCD).dialog(), sheet);
    EXPECT_TRUE(sheet->isVisible());
    EXPECT_EQ(window.findChildren<ReadCDSheet*>().size(), 1);

    // Cleared from elsewhere, the flag closes it too.
    app.model().setShowReadCD(false);
    EXPECT_FALSE(sheet->isVisible());
    ASSERT_TRUE(testkit::waitUntil([&] { return !app.model().cdReader()->scanning(); }));
    window.close();
}

// A copy of the test disc in the application's window: the disc shows one
// size on its line and while it is copied, and a cancelled or failed copy
// leaves a line in the log, as a finished one does through its loading.
TEST_F(TapegroveAppTest, ACopyShowsOneSizeAndEveryEndingIsLogged)
{
    QTemporaryDir dir;
    ASSERT_TRUE(QDir().mkpath(dir.filePath("run")));
    // 1,690 sectors: 3.5 MB of 1,000,000 bytes, 3 MB of 1,048,576.
    const QString disc = dir.filePath("disco.bin");
    const QString helper = dir.filePath("helper");
    const auto writeFile = [](const QString& path, const QByteArray& bytes) {
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
        file.write(bytes);
        file.close();
        file.setPermissions(file.permissions() | QFileDevice::ExeOwner);
    };
    writeFile(disc, QByteArray(1690 * 2048, 'x'));

    AppServices services = desktopServices();
    services.model.cdReader = [&](TapegroveModel&) {
        CDReaderSetup setup;
        setup.arguments = {QStringLiteral("tapegrove"), "--cd-teste=" + disc, "--imagens=" + dir.filePath("imagens")};
        setup.helper = [helper] { return helper; };
        setup.workRoot = dir.filePath("run");
        return std::make_unique<CDReader>(std::move(setup));
    };
    TapegroveApp app(std::move(services));
    TapegroveModel& model = app.model();
    CDReader& reader = *model.cdReader();
    MainWindow& window = app.window();
    window.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
    window.run(Command::ReadCD);
    QDialog* sheet = window.sheet(MainWindow::Sheet::ReadCD).dialog();
    ASSERT_TRUE(sheet);
    ASSERT_TRUE(testkit::waitUntil([&] { return !reader.scanning(); }));
    const auto shows = [sheet](const QString& text) {
        for (const QLabel* label : sheet->findChildren<QLabel*>())
            if (label->isVisibleTo(sheet) && label->text() == text)
                return true;
        return false;
    };
    const auto press = [sheet](const QString& text) {
        for (QPushButton* button : sheet->findChildren<QPushButton*>())
            if (button->isVisibleTo(sheet) && button->text() == text)
                return button->click();
        ADD_FAILURE() << "no button " << text.toStdString();
    };
    const QList<QRadioButton*> choices = sheet->findChildren<QRadioButton*>();
    ASSERT_EQ(choices.size(), 1);
    EXPECT_TRUE(choices[0]->text().endsWith(QString::fromUtf8(" · 3 MB (teste)"))) << choices[0]->text().toStdString();

    // Copying: the same figure; then cancelled.
    writeFile(helper, "#!/bin/sh\nprintf '0 1690 0\\n' > \"$3\"\nwhile [ ! -e \"$4\" ]; do sleep 0.05; done\nexit 2\n");
    press(QStringLiteral("Ler CD"));
    ASSERT_TRUE(reader.reading());
    EXPECT_TRUE(shows(QStringLiteral("0 de 3 MB")));
    press(QStringLiteral("Cancelar"));
    ASSERT_TRUE(testkit::waitUntil([&] { return !reader.reading(); }));
    EXPECT_EQ(reader.phase(), CDPhase::cancelled());
    EXPECT_EQ(model.log(), QStringLiteral("Leitura do CD cancelada.\n"));

    writeFile(helper, "#!/bin/sh\necho 'Erro de leitura no setor 7.' >&2\nexit 3\n");
    press(QStringLiteral("Ler CD"));
    ASSERT_TRUE(testkit::waitUntil([&] { return !reader.reading(); }));
    EXPECT_EQ(reader.phase(), CDPhase::failed(QStringLiteral("Erro de leitura no setor 7.")));
    EXPECT_EQ(model.log(),
              QStringLiteral("Leitura do CD cancelada.\nERRO na leitura do CD: Erro de leitura no setor 7.\n"));
    window.close();
}

// Every item of "Exportar" that opens the sheet opens the one kept sheet with
// its format; the toolbar button keeps the format last chosen.
TEST_F(TapegroveAppTest, ExportMenuOpensTheExportSheet)
{
    const QString image = testkit::writeDemoBackup(folders.root() + QStringLiteral("/demo"));
    TapegroveApp app(desktopServices());
    TapegroveModel& model = app.model();
    MainWindow& window = app.window();
    window.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
    model.load({image});
    ASSERT_TRUE(testkit::waitUntil([&] { return !model.busy(); }));

    using Format = TapegroveModel::ExportFormat;
    struct Row {
        Command command;
        Format format;
        bool combine;
    };
    const Row rows[] = {{Command::ExportWavs, Format::Wav, false},
                        {Command::MigrateAbleton, Format::Ableton, false},
                        {Command::MigrateDawproject, Format::Dawproject, false},
                        {Command::ExportLogic, Format::Logic, false},
                        {Command::ExportAaf, Format::Aaf, false},
                        {Command::Export, Format::Aaf, false},
                        {Command::Combine, Format::Ableton, true}};
    ExportSheet* first = nullptr;
    for (const Row& row : rows) {
        const QString name = MenuCommands::title(row.command);
        window.menus().action(row.command)->trigger();
        auto* sheet = qobject_cast<ExportSheet*>(window.sheet(MainWindow::Sheet::Export).dialog());
        ASSERT_TRUE(sheet) << name.toStdString();
        if (!first)
            first = sheet;
        EXPECT_EQ(sheet, first) << name.toStdString();
        EXPECT_TRUE(sheet->isVisible()) << name.toStdString();
        EXPECT_EQ(model.exportFormat(), row.format) << name.toStdString();
        EXPECT_TRUE(sheet->formatButton(row.format)->isChecked()) << name.toStdString();
        EXPECT_EQ(model.exportCombine(), row.combine) << name.toStdString();
        EXPECT_EQ(sheet->combineList()->isVisibleTo(sheet), row.combine) << name.toStdString();
        sheet->cancelButton()->click();
        EXPECT_FALSE(sheet->isVisible()) << name.toStdString();
        EXPECT_FALSE(model.showExport()) << name.toStdString();
    }
    window.toolbarAction(ToolbarButton::Export)->trigger();
    EXPECT_TRUE(first->isVisible());
    EXPECT_EQ(model.exportFormat(), Format::Ableton);
    EXPECT_FALSE(model.exportCombine());
    first->reject();
    EXPECT_FALSE(model.showExport());
    window.close();
}

TEST_F(TapegroveAppTest, OpensTheDemoBackup)
{
    const QString image = testkit::writeDemoBackup(folders.root() + QStringLiteral("/demo"));
    TapegroveApp app(desktopServices());
    MainWindow& window = app.window();
    window.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
    app.model().load({image});
    ASSERT_TRUE(testkit::waitUntil([&] { return !app.model().busy(); }));
    ASSERT_EQ(app.model().choices().size(), 2u);
    EXPECT_EQ(window.detailStack()->currentWidget(), window.songPane());
    EXPECT_EQ(window.transport().lcd()->title(), QStringLiteral("DEMO BALADA"));
    EXPECT_EQ(window.transport().lcd()->tempo(), QStringLiteral("96 BPM"));
    EXPECT_EQ(window.transport().lcd()->signature(), QStringLiteral("4/4"));
    EXPECT_EQ(app.model().linkedPairs(), ChannelSet{1});
    EXPECT_EQ(window.menus().scenesMenu()->actions().size(), 3);
    EXPECT_TRUE(window.menus().action(Command::RemoveDuplicates)->isEnabled());

    app.model().setSelectedProject(app.model().choices()[1].id());
    EXPECT_EQ(window.transport().lcd()->title(), QStringLiteral("DEMO ROCK"));
    EXPECT_EQ(window.transport().lcd()->tempo(), QStringLiteral("120 BPM"));
    EXPECT_EQ(app.model().damage().count(QStringLiteral("1-1")), 1u);
    ASSERT_TRUE(testkit::waitUntil([&] { return app.model().wavesProgress() >= 1.0; }));
    window.close();
}

TEST_F(TapegroveAppTest, TheWindowCarriesTheApplicationIcon)
{
    TapegroveApp app(desktopServices());
    // Drawn from its scalable source at any size, so the image plugin works.
    for (const int side : {16, 48, 256}) {
        const QImage icon = app.window().windowIcon().pixmap(side, side).toImage();
        ASSERT_EQ(icon.size(), QSize(side, side));
        EXPECT_EQ(icon.pixelColor(0, 0).alpha(), 0) << side << ": a rounded tile, clear in its corner";
        if (side >= 48) {
            EXPECT_EQ(icon.pixelColor(side / 2, side / 2), QColor(0x33, 0xa3, 0x8a)) << side << ": the reel";
        }
    }
}

// At the smallest window, with the inspector open and a long song name, every
// tab of the picker stays whole; the name and the capsules give way instead.
TEST_F(TapegroveAppTest, TheTabPickerKeepsEveryTabAtTheSmallestSize)
{
    const QString image = testkit::writeDemoBackup(folders.root() + QStringLiteral("/demo"));
    TapegroveApp app(desktopServices());
    MainWindow& window = app.window();
    window.resize(WindowRules::kMinimumSize);
    window.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
    app.model().load({image});
    ASSERT_TRUE(testkit::waitUntil([&] { return !app.model().busy(); }));
    app.model().setShowInspector(true);
    const QString id = app.model().choices().front().id();
    app.model().setSelectedProject(id);
    app.model().renameSong(id, QStringLiteral("Balada gravada no ensaio de sábado com o nome mais comprido do mundo"));
    QTest::qWait(50);
    ASSERT_EQ(window.size(), WindowRules::kMinimumSize);

    auto* header = window.findChild<SongHeader*>();
    ASSERT_NE(header, nullptr);
    ASSERT_TRUE(header->isVisible());
    const QTabBar* tabs = header->tabs();
    EXPECT_EQ(tabs->size(), tabs->sizeHint());
    for (int i = 0; i < tabs->count(); ++i)
        EXPECT_TRUE(tabs->rect().contains(tabs->tabRect(i))) << tabs->tabText(i).toStdString();
    for (const QToolButton* arrow : tabs->findChildren<QToolButton*>())
        EXPECT_FALSE(arrow->isVisible()) << "no scroll arrows";
    EXPECT_LE(tabs->mapTo(header, QPoint(tabs->width(), 0)).x(), header->width());
    EXPECT_LT(header->nameLabel()->width(), header->nameLabel()->sizeHint().width()) << "the name is cut";
    window.close();
}

// What the file panel that `act` opens goes over: its parent and its native
// window's transient parent. The panel is cancelled as soon as it shows.
struct PanelOwner {
    bool shown = false;
    QWidget* parent = nullptr;
    QWindow* transientParent = nullptr;
};

PanelOwner panelOwnerOf(const std::function<void()>& act)
{
    PanelOwner owner;
    QTimer poll;
    poll.setInterval(10);
    QObject::connect(&poll, &QTimer::timeout, [&owner] {
        for (QWidget* widget : QApplication::topLevelWidgets()) {
            auto* panel = qobject_cast<QFileDialog*>(widget);
            if (!panel || !panel->isVisible())
                continue;
            owner = {true, panel->parentWidget(),
                     panel->windowHandle() ? panel->windowHandle()->transientParent() : nullptr};
            panel->reject();
        }
    });
    poll.start();
    act();
    return owner;
}

// Every file panel and sheet opens over the main window, wherever the
// keyboard focus is when it is asked for (right after a menu or another
// dialog closes it may be in no window of ours); a panel asked for from a
// sheet opens over that sheet.
TEST_F(TapegroveAppTest, EveryPanelAndSheetOpensOverTheWindow)
{
    const QString image = testkit::writeDemoBackup(folders.root() + QStringLiteral("/demo"));
    TapegroveApp app(desktopServices());
    MainWindow& window = app.window();
    window.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
    app.model().load({image});
    ASSERT_TRUE(testkit::waitUntil([&] { return !app.model().busy(); }));
    QWidget elsewhere;
    elsewhere.show();
    elsewhere.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&elsewhere));

    for (const Command command :
         {Command::AddImages, Command::OpenSession, Command::SaveSession, Command::SaveSessionAs, Command::WavFolder,
          Command::AbletonFolder, Command::AbletonTemplate, Command::ProjectInfo}) {
        SCOPED_TRACE(MenuCommands::title(command));
        const PanelOwner owner = panelOwnerOf([&] { window.menus().action(command)->trigger(); });
        EXPECT_TRUE(owner.shown);
        EXPECT_EQ(owner.parent, &window);
        EXPECT_EQ(owner.transientParent, window.windowHandle());
    }

    for (const Command command : {Command::Export, Command::ReadCD}) {
        SCOPED_TRACE(MenuCommands::title(command));
        window.menus().action(command)->trigger();
        QDialog* sheet =
            window.sheet(command == Command::Export ? MainWindow::Sheet::Export : MainWindow::Sheet::ReadCD).dialog();
        ASSERT_TRUE(sheet);
        EXPECT_TRUE(sheet->isVisible());
        EXPECT_EQ(sheet->parentWidget(), &window);
        EXPECT_EQ(sheet->windowHandle()->transientParent(), window.windowHandle());
        auto* picker = sheet->findChild<FolderPicker*>();
        ASSERT_TRUE(picker);
        elsewhere.activateWindow();
        const PanelOwner owner = panelOwnerOf([&] { picker->button()->click(); });
        EXPECT_TRUE(owner.shown);
        EXPECT_EQ(owner.parent, sheet);
        EXPECT_EQ(owner.transientParent, sheet->windowHandle());
        sheet->reject();
    }
    ASSERT_TRUE(testkit::waitUntil([&] { return !app.model().cdReader()->scanning(); }));
    window.close();
}

} // namespace
} // namespace tapegrove

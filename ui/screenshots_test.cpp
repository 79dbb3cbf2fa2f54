// Writes screenshots of the window for review into the build folder: the
// empty window and a loaded song, at the default and the minimum size, the
// menus with a song loaded, the song with the inspector open (and the tooltip
// of a capsule the header cuts), the read-CD sheet, a group in the inspector,
// the mixer and the damaged song at the smallest and a large size, and the
// sheets in the window at the smallest and a large size: the export sheet
// combining two songs and nine, the read-CD sheet opened again after a copy,
// a copy that opened no song, and Qt's file panel.
#include "ui/tapegrove_app.h"

#include "ui/cdread/read_cd_sheet.h"
#include "ui/export/export_sheet.h"
#include "ui/pill.h"
#include "ui/qt_translations.h"
#include "ui/remembered_folder_panel.h"
#include "ui/sheet_test_support.h"
#include "ui/song_header.h"

#include "testing/demo_backup.h"
#include "testing/model_songs.h"
#include "testing/user_folders.h"

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QDir>
#include <QFileDialog>
#include <QHelpEvent>
#include <QLocale>
#include <QMenu>
#include <QMenuBar>
#include <QPainter>
#include <QPixmap>
#include <QSettings>
#include <QTemporaryDir>
#include <QTest>
#include <QThreadPool>
#include <QTimer>
#include <QToolTip>
#include <QTranslator>

#include <gtest/gtest.h>

#include <memory>

namespace tapegrove {
namespace {

QString screenshotPath(const QString& name)
{
    const QString folder = QStringLiteral(TG_SCREENSHOT_DIR);
    QDir().mkpath(folder);
    return folder + QLatin1Char('/') + name + QStringLiteral(".png");
}

// "Reprodução multipista" → "reproducao-multipista".
QString fileName(const QString& title)
{
    QString name;
    for (const QChar c : title.normalized(QString::NormalizationForm_D).toLower()) {
        if ((c >= QLatin1Char('a') && c <= QLatin1Char('z')) || c.isDigit())
            name += c;
        else if (c == QLatin1Char(' '))
            name += QLatin1Char('-');
    }
    return name;
}

// A menu opened, and its submenus after it, so their enabled items can be reviewed.
void shootMenu(QMenu& menu, QPoint at, const QString& name)
{
    menu.popup(at);
    QTest::qWait(50);
    const QString path = screenshotPath(QStringLiteral("menu-") + name);
    EXPECT_TRUE(menu.grab().save(path)) << path.toStdString();
    menu.hide();
    for (QAction* item : menu.actions()) {
        if (item->menu())
            shootMenu(*item->menu(), at, fileName(item->text()));
    }
}

void shootMenus(MainWindow& window)
{
    for (QAction* top : window.menuBar()->actions()) {
        if (top->menu())
            shootMenu(*top->menu(), window.mapToGlobal(QPoint(0, 0)), fileName(top->text()));
    }
}

void save(const QPixmap& picture, QSize size, const QString& name)
{
    EXPECT_EQ(picture.size() / picture.devicePixelRatio(), size) << name.toStdString();
    const QString path = screenshotPath(name + QLatin1Char('-') + QString::number(size.width()) + QLatin1Char('x')
                                        + QString::number(size.height()));
    EXPECT_TRUE(picture.save(path)) << path.toStdString();
}

void shoot(MainWindow& window, QSize size, const QString& name)
{
    window.resize(size);
    QTest::qWait(50);
    save(window.grab(), size, name);
}

// The window with the tooltip of the first cut capsule of the header drawn
// where it shows, when one is cut at this size.
void shootCutCapsuleTip(MainWindow& window, QSize size, const QString& name)
{
    window.resize(size);
    QTest::qWait(50);
    auto* header = window.findChild<SongHeader*>();
    ASSERT_NE(header, nullptr);
    Pill* cut = nullptr;
    for (Pill* pill : header->pills()) {
        if (!cut && pill->isVisible() && pill->shownText() != pill->text())
            cut = pill;
    }
    if (!cut)
        return;
    const QPoint at = cut->rect().center();
    QHelpEvent ask(QEvent::ToolTip, at, cut->mapToGlobal(at));
    QCoreApplication::sendEvent(cut, &ask);
    QTest::qWait(50);
    QPixmap picture = window.grab();
    {
        QPainter painter(&picture);
        for (QWidget* top : QApplication::topLevelWidgets()) {
            if (top->inherits("QTipLabel") && top->isVisible())
                painter.drawPixmap(top->mapToGlobal(QPoint(0, 0)) - window.mapToGlobal(QPoint(0, 0)), top->grab());
        }
    }
    save(picture, size, name);
    QToolTip::hideText();
}

// The window with the sheet drawn where it lies over it: what falls outside
// the window is cut, as on the screen.
void shootWithSheet(MainWindow& window, QDialog& sheet, const QString& name)
{
    // The window lays a sheet out over a few turns of its event loop.
    QTest::qWait(1500);
    QPixmap picture = window.grab();
    {
        QPainter painter(&picture);
        painter.drawPixmap(sheet.mapToGlobal(QPoint(0, 0)) - window.mapToGlobal(QPoint(0, 0)), sheet.grab());
    }
    save(picture, window.size(), name);
}

const QSize kSheetSizes[] = {QSize(1080, 680), QSize(1600, 1000)};

// The application's window shown, with `image` loaded.
void showWithImage(TapegroveApp& app, const QString& image)
{
    app.window().show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&app.window()));
    app.model().load({image});
    ASSERT_TRUE(testkit::waitUntil([&] { return !app.model().busy(); }));
}

// A window of the application at `size` over a test disc, with the read-CD
// sheet up and the disc copied.
struct CopiedDisc {
    CopiedDisc(const QString& disc, const QString& root, QSize size, const QString& badSectors = {})
        : app(testkit::testDiscServices(disc, root + QStringLiteral("/imagens-%1").arg(size.width()), work.path(),
                                        badSectors))
    {
        app.window().resize(size);
        app.window().show();
        EXPECT_TRUE(QTest::qWaitForWindowExposed(&app.window()));
        app.window().run(Command::ReadCD);
        sheet = qobject_cast<ReadCDSheet*>(app.window().sheet(MainWindow::Sheet::ReadCD).dialog());
        EXPECT_TRUE(sheet);
        if (sheet)
            testkit::copyTestDisc(app, *sheet);
    }
    ~CopiedDisc() { app.window().close(); }

    QTemporaryDir work;
    TapegroveApp app;
    ReadCDSheet* sheet = nullptr;
};

TEST(Screenshots, EmptyWindowAndLoadedSong)
{
    testkit::UserFolders folders;
    const QString image = testkit::writeDemoBackup(folders.root() + QStringLiteral("/demo"));
    {
        TapegroveApp app(desktopServices());
        app.window().show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&app.window()));
        for (const QSize size : {QSize(1320, 860), QSize(1080, 680)})
            shoot(app.window(), size, QStringLiteral("empty"));

        app.model().load({image});
        ASSERT_TRUE(testkit::waitUntil([&] { return !app.model().busy(); }));
        ASSERT_TRUE(testkit::waitUntil([&] { return app.model().wavesProgress() >= 1.0; }));
        for (const QSize size : {QSize(1320, 860), QSize(1080, 680)})
            shoot(app.window(), size, QStringLiteral("song"));
        shootMenus(app.window());
        app.window().close();
    }
    QThreadPool::globalInstance()->waitForDone();
}

// The header is tightest with the inspector open and a long name; the
// read-CD sheet is shot on its own, as the window's picture leaves it out.
// The console at the smallest and a large window keeps its faders' travel
// and, at the smallest, scrolls down.
TEST(Screenshots, InspectorOpenReadCDSheetAndMixer)
{
    testkit::UserFolders folders;
    const QString image = testkit::writeDemoBackup(folders.root() + QStringLiteral("/demo"));
    {
        TapegroveApp app(desktopServices());
        ASSERT_NO_FATAL_FAILURE(showWithImage(app, image));
        ASSERT_TRUE(testkit::waitUntil([&] { return app.model().wavesProgress() >= 1.0; }));
        app.model().setShowInspector(true);
        const QString id = app.model().choices().front().id();
        app.model().setSelectedProject(id);
        app.model().renameSong(id, QString::fromUtf8("Balada gravada no ensaio de sábado, versão final"));
        for (const QSize size : {QSize(1080, 680), QSize(1600, 1000)}) {
            shoot(app.window(), size, QStringLiteral("song-inspector"));
            shootCutCapsuleTip(app.window(), size, QStringLiteral("song-inspector-capsule-tooltip"));
        }
        // A group's members, each with its chevron at the row's end.
        ASSERT_FALSE(app.model().groups().empty());
        app.model().setInspected(InspectedItem::group(app.model().groups().front().id));
        for (const QSize size : {QSize(1080, 680), QSize(1600, 1000)})
            shoot(app.window(), size, QStringLiteral("group-inspector"));
        app.model().setInspected(std::nullopt);

        app.model().setShowReadCD(true);
        auto* sheet = app.window().findChild<ReadCDSheet*>();
        ASSERT_NE(sheet, nullptr);
        ASSERT_TRUE(testkit::waitUntil([&] { return sheet->isVisible(); }));
        QTest::qWait(50);
        const QString path = screenshotPath(QStringLiteral("read-cd-sheet"));
        EXPECT_TRUE(sheet->grab().save(path)) << path.toStdString();
        app.model().setShowReadCD(false);

        app.model().setShowInspector(false);
        app.model().setMainTab(TapegroveModel::MainTab::Mixer);
        for (const QSize size : {QSize(1080, 680), QSize(1600, 1000)})
            shoot(app.window(), size, QStringLiteral("mixer"));

        // The damaged song: its rows carry the red damage mark.
        app.model().setMainTab(TapegroveModel::MainTab::Tracks);
        app.model().setSelectedProject(app.model().choices().back().id());
        ASSERT_TRUE(testkit::waitUntil([&] { return !app.model().busy(); }));
        ASSERT_TRUE(testkit::waitUntil([&] { return app.model().wavesProgress() >= 1.0; }));
        for (const QSize size : {QSize(1080, 680), QSize(1600, 1000)})
            shoot(app.window(), size, QStringLiteral("song-damaged"));
        app.window().close();
    }
    QThreadPool::globalInstance()->waitForDone();
}

// Qt's own file panel over the window, open in a folder of backups and
// folders, in Qt's Portuguese texts and locale as the program sets them up:
// the list's type column names the folders in Portuguese.
TEST(Screenshots, FilePanelOverTheWindow)
{
    const std::unique_ptr<QTranslator> translator(installQtTranslations(nullptr));
    const QLocale before;
    usePortugueseLocale();
    testkit::UserFolders folders;
    const QString backups = folders.root() + QStringLiteral("/Backups VS-1680");
    testkit::writeDemoBackup(backups);
    for (const char* name : {"Ensaio de sábado", "Show ao vivo"})
        ASSERT_TRUE(QDir(backups).mkdir(QString::fromUtf8(name)));
    QSettings().setValue(QLatin1String(RememberedFolderPanel::lastFolderKey), backups);
    {
        TapegroveApp app(desktopServices());
        app.window().show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&app.window()));
        for (const QSize size : kSheetSizes) {
            app.window().resize(size);
            QTimer look;
            look.setInterval(50);
            QObject::connect(&look, &QTimer::timeout, [&] {
                auto* panel = qobject_cast<QFileDialog*>(QApplication::activeModalWidget());
                if (!panel)
                    return;
                look.stop();
                shootWithSheet(app.window(), *panel, QStringLiteral("file-panel"));
                panel->reject();
            });
            look.start();
            app.window().run(Command::AddImages);
        }
        app.window().close();
    }
    QThreadPool::globalInstance()->waitForDone();
    QLocale::setDefault(before);
}

// The export sheet with "Juntar com outras músicas desta lista" ticked inside
// it: the demo's two songs, which need no scroll bar, then nine, which scroll.
TEST(Screenshots, ExportSheetCombiningInTheWindow)
{
    testkit::UserFolders folders;
    const QString image = testkit::writeDemoBackup(folders.root() + QStringLiteral("/demo"));
    {
        TapegroveApp app(desktopServices());
        ASSERT_NO_FATAL_FAILURE(showWithImage(app, image));
        const auto shootCombining = [&](const QString& name) {
            for (const QSize size : kSheetSizes) {
                app.window().resize(size);
                app.window().run(Command::MigrateAbleton);
                auto* sheet = qobject_cast<ExportSheet*>(app.window().sheet(MainWindow::Sheet::Export).dialog());
                ASSERT_NE(sheet, nullptr);
                if (!sheet->combineToggle()->isChecked())
                    sheet->combineToggle()->click();
                shootWithSheet(app.window(), *sheet, name);
                sheet->reject();
            }
        };
        shootCombining(QStringLiteral("export-sheet-juntar"));

        testkit::listNineDemoSongs(app.model());
        if (::testing::Test::HasFatalFailure())
            return;
        shootCombining(QStringLiteral("export-sheet-juntar-nove-musicas"));
        app.window().close();
    }
    QThreadPool::globalInstance()->waitForDone();
}

// The read-CD sheet opened a second time, after a copy that opened its songs.
TEST(Screenshots, ReadCDSheetOpenedAgainAfterACopy)
{
    testkit::UserFolders folders;
    const QString disc = testkit::writeDemoBackup(folders.root() + QStringLiteral("/demo"));
    for (const QSize size : kSheetSizes) {
        CopiedDisc copied(disc, folders.root(), size);
        ASSERT_NE(copied.sheet, nullptr);
        testkit::shownButton(*copied.sheet, QStringLiteral("Fechar"))->click();
        copied.app.window().run(Command::ReadCD);
        ASSERT_TRUE(testkit::waitUntil([&] { return !copied.app.model().cdReader()->scanning(); }));
        shootWithSheet(copied.app.window(), *copied.sheet, QStringLiteral("read-cd-sheet-second-opening"));
        copied.sheet->reject();
    }
    QThreadPool::globalInstance()->waitForDone();
}

// A copy whose unreadable sectors take every song: the sheet's ending, then
// the start page with the log once the sheet is closed.
TEST(Screenshots, ReadCDSheetCopyThatOpensNoSong)
{
    testkit::UserFolders folders;
    const QString disc = testkit::writeDemoBackup(folders.root() + QStringLiteral("/demo"));
    for (const QSize size : kSheetSizes) {
        CopiedDisc copied(disc, folders.root(), size, QStringLiteral("50-1500"));
        ASSERT_NE(copied.sheet, nullptr);
        shootWithSheet(copied.app.window(), *copied.sheet, QStringLiteral("read-cd-sheet-no-song"));
        testkit::shownButton(*copied.sheet, QStringLiteral("Fechar"))->click();
        shoot(copied.app.window(), size, QStringLiteral("empty-after-no-song"));
    }
    QThreadPool::globalInstance()->waitForDone();
}

} // namespace
} // namespace tapegrove

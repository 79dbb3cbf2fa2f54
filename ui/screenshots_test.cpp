// Writes screenshots of the window for review into the build folder: the
// empty window and a loaded song, at the default and the minimum size, the
// menus with a song loaded, the song with the inspector open, the read-CD
// sheet, a group in the inspector, the mixer and the damaged song at the
// smallest and a large size.
#include "ui/tapegrove_app.h"

#include "ui/cdread/read_cd_sheet.h"

#include "testing/demo_backup.h"
#include "testing/user_folders.h"

#include <QAction>
#include <QDir>
#include <QMenu>
#include <QMenuBar>
#include <QPixmap>
#include <QTest>
#include <QThreadPool>

#include <gtest/gtest.h>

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

void shoot(MainWindow& window, QSize size, const QString& name)
{
    window.resize(size);
    QTest::qWait(50);
    const QPixmap picture = window.grab();
    EXPECT_EQ(picture.size() / picture.devicePixelRatio(), size) << name.toStdString();
    const QString path = screenshotPath(name + QLatin1Char('-') + QString::number(size.width()) + QLatin1Char('x')
                                        + QString::number(size.height()));
    EXPECT_TRUE(picture.save(path)) << path.toStdString();
}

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
        app.window().show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&app.window()));
        app.model().load({image});
        ASSERT_TRUE(testkit::waitUntil([&] { return !app.model().busy(); }));
        ASSERT_TRUE(testkit::waitUntil([&] { return app.model().wavesProgress() >= 1.0; }));
        app.model().setShowInspector(true);
        const QString id = app.model().choices().front().id();
        app.model().setSelectedProject(id);
        app.model().renameSong(id, QString::fromUtf8("Balada gravada no ensaio de sábado, versão final"));
        for (const QSize size : {QSize(1080, 680), QSize(1600, 1000)})
            shoot(app.window(), size, QStringLiteral("song-inspector"));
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

} // namespace
} // namespace tapegrove

// Writes screenshots of the window for review into the build folder: the
// empty window and a loaded song, at the default and the minimum size.
#include "ui/tapegrove_app.h"

#include "testing/demo_backup.h"
#include "testing/user_folders.h"

#include <QDir>
#include <QPixmap>
#include <QTest>
#include <QThreadPool>

#include <gtest/gtest.h>

namespace tapegrove {
namespace {

void shoot(MainWindow& window, QSize size, const QString& name)
{
    window.resize(size);
    QTest::qWait(50);
    const QPixmap picture = window.grab();
    EXPECT_EQ(picture.size() / picture.devicePixelRatio(), size) << name.toStdString();
    const QString folder = QStringLiteral(TG_SCREENSHOT_DIR);
    QDir().mkpath(folder);
    const QString path = folder + QLatin1Char('/') + name + QLatin1Char('-') + QString::number(size.width())
                         + QLatin1Char('x') + QString::number(size.height()) + QStringLiteral(".png");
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
        app.window().close();
    }
    QThreadPool::globalInstance()->waitForDone();
}

} // namespace
} // namespace tapegrove

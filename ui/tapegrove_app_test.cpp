// The real application, with the desktop's services, on an empty list and on
// the demo backup.
#include "ui/tapegrove_app.h"

#include "model/window_handlers.h"
#include "testing/demo_backup.h"
#include "testing/user_folders.h"
#include "ui/app_menus.h"
#include "ui/empty_state.h"
#include "ui/lcd_display.h"
#include "ui/status_bar.h"
#include "ui/transport_view.h"

#include <QLabel>
#include <QMenu>
#include <QStackedWidget>
#include <QTemporaryDir>
#include <QTest>
#include <QThreadPool>

#include <gtest/gtest.h>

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

} // namespace
} // namespace tapegrove

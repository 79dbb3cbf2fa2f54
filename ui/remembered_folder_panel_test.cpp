#include "ui/remembered_folder_panel.h"

#include "testing/fake_file_panel.h"
#include "testing/user_folders.h"

#include <QDir>
#include <QFile>
#include <QSettings>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace tapegrove {
namespace {

TEST(PanelFolderRules, StartFolderFallsBackToTheLastFolderThenHome)
{
    QTemporaryDir dir;
    const QString a = dir.filePath("a");
    const QString b = dir.filePath("b");
    const QString home = dir.filePath("home");
    const QString gone = dir.filePath("gone");
    const QString file = dir.filePath("CD.IBQ");
    for (const QString& folder : {a, b, home})
        ASSERT_TRUE(QDir().mkpath(folder));
    QFile(file).open(QIODevice::WriteOnly);

    struct Case {
        QString requested;
        QString remembered;
        QString expected;
    };
    const Case cases[] = {
        {a, b, a},        // the caller's folder first
        {{}, b, b},       // else the last one used
        {gone, b, b},     // a caller's folder that is gone counts as none
        {{}, gone, home}, // a last folder that is gone: home
        {file, {}, home}, // a file is no folder
        {{}, {}, home},
    };
    for (const Case& c : cases)
        EXPECT_EQ(PanelFolderRules::startFolder(c.requested, c.remembered, home), c.expected)
            << c.requested.toStdString() << " | " << c.remembered.toStdString();
}

TEST(PanelFolderRules, UsedFolderIsTheChosenFolderOrTheFileHolder)
{
    struct Case {
        QString chosen;
        bool folder;
        QString expected;
    };
    const Case cases[] = {
        {"/media/cd/VS/CD.IBQ", false, "/media/cd/VS"},
        {"/home/ana/Imagens", true, "/home/ana/Imagens"},
        {"/home/ana/Imagens/", true, "/home/ana/Imagens"},
        {"/home/ana/sessao.tapegrove", false, "/home/ana"},
        {{}, false, {}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(PanelFolderRules::usedFolder(c.chosen, c.folder), c.expected) << c.chosen.toStdString();
}

struct RememberedFolderPanelTest : ::testing::Test {
    RememberedFolderPanelTest()
    {
        for (const QString& folder : {home, images, out, exports})
            QDir().mkpath(folder);
    }
    QString lastShown() const { return fake->shown.back().folder; }

    testkit::UserFolders folders;
    QTemporaryDir dir;
    QString home = dir.filePath("home");
    QString images = dir.filePath("imagens");
    QString out = dir.filePath("saida");
    QString exports = dir.filePath("exportados");
    std::shared_ptr<testkit::FakeFilePanel> fake = std::make_shared<testkit::FakeFilePanel>();
    RememberedFolderPanel panels{fake, home};
};

TEST_F(RememberedFolderPanelTest, OpensWhereTheLastChoiceWasMade)
{
    // Nothing chosen yet: home, never the program's working folder.
    panels.open({});
    EXPECT_EQ(lastShown(), home);

    OpenPanelOptions files;
    files.multipleFiles = true;
    fake->willChoose({images + "/CD.IBQ", images + "/CD2.IBQ"});
    ASSERT_TRUE(panels.open(files));
    panels.open({});
    EXPECT_EQ(lastShown(), images);

    // Cancelling leaves the last folder as it was.
    fake->willCancel();
    EXPECT_FALSE(panels.open({}));
    panels.open({});
    EXPECT_EQ(lastShown(), images);

    OpenPanelOptions chooser;
    chooser.foldersOnly = true;
    fake->willChoose({out});
    ASSERT_TRUE(panels.open(chooser));
    panels.open({});
    EXPECT_EQ(lastShown(), out);

    fake->willSaveAs(exports + "/Balada.json");
    ASSERT_TRUE(panels.save({}));
    panels.save({});
    EXPECT_EQ(fake->savesShown.back().folder, exports);

    // Kept across runs of the application.
    RememberedFolderPanel later(fake, home);
    later.open({});
    EXPECT_EQ(lastShown(), exports);
    ASSERT_TRUE(QDir(exports).removeRecursively());
    later.open({});
    EXPECT_EQ(lastShown(), home);
}

TEST_F(RememberedFolderPanelTest, TheCallersFolderWins)
{
    fake->willChoose({images + "/CD.IBQ"});
    panels.open({});
    OpenPanelOptions chooser;
    chooser.foldersOnly = true;
    chooser.folder = out;
    panels.open(chooser);
    EXPECT_EQ(lastShown(), out);
    SavePanelOptions save;
    save.folder = exports;
    panels.save(save);
    EXPECT_EQ(fake->savesShown.back().folder, exports);
    // Everything else the caller asked for reaches the panel unchanged.
    chooser.title = "Pasta das imagens de CD";
    chooser.mayCreateFolders = true;
    panels.open(chooser);
    EXPECT_EQ(fake->shown.back().title, chooser.title);
    EXPECT_TRUE(fake->shown.back().foldersOnly);
    EXPECT_TRUE(fake->shown.back().mayCreateFolders);
}

// A save that names a folder that does not exist (a name typed as AC/DC)
// leaves the last folder that does as the one remembered.
TEST_F(RememberedFolderPanelTest, OnlyAFolderThatExistsIsRemembered)
{
    fake->willSaveAs(exports + "/Balada.vssession");
    ASSERT_TRUE(panels.save({}));
    fake->willSaveAs(exports + "/AC/DC.vssession");
    ASSERT_TRUE(panels.save({}));
    panels.open({});
    EXPECT_EQ(lastShown(), exports);
    EXPECT_EQ(QSettings().value(QLatin1String(RememberedFolderPanel::lastFolderKey)).toString(), exports);
}

} // namespace
} // namespace tapegrove

#include "ui/folder_picker.h"

#include "testing/user_folders.h"

#include <QLabel>
#include <QPushButton>

#include <gtest/gtest.h>

namespace tapegrove {
namespace {

TEST(FolderPicker, ShowsTheFolderAndItsVolume)
{
    testkit::UserFolders folders;
    int chosen = 0;
    FolderPicker picker(QStringLiteral("Escolher"), QStringLiteral("folder"), [&chosen] { ++chosen; });
    EXPECT_EQ(picker.button()->text(), QStringLiteral("Escolher…"));
    EXPECT_EQ(picker.nameLabel()->text(), QStringLiteral("não escolhida"));
    EXPECT_TRUE(picker.volumeLabel()->isHidden());
    EXPECT_EQ(picker.nameLabel()->parentWidget()->toolTip(), QStringLiteral("Nenhuma pasta escolhida"));
    picker.button()->click();
    EXPECT_EQ(chosen, 1);

    // The root folder is on the system disk.
    picker.setFolder(QStringLiteral("/"));
    EXPECT_FALSE(picker.volumeLabel()->isHidden());
    EXPECT_TRUE(picker.volumeLabel()->text().startsWith(QStringLiteral("⚠ no disco do sistema (")));
    EXPECT_EQ(picker.volumeLabel()->palette().color(QPalette::WindowText), QColor(255, 149, 0));

    // A folder that is gone keeps its name and path but loses the volume line.
    const QString gone = folders.root() + QStringLiteral("/ejetado/WAVs");
    picker.setFolder(gone);
    EXPECT_EQ(picker.nameLabel()->text(), QStringLiteral("WAVs"));
    EXPECT_TRUE(picker.volumeLabel()->isHidden());
    EXPECT_EQ(picker.nameLabel()->parentWidget()->toolTip(), gone);
}

} // namespace
} // namespace tapegrove

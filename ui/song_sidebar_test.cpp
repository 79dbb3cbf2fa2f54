#include "ui/song_sidebar.h"

#include "testing/fake_services.h"
#include "testing/model_internals.h"
#include "testing/model_songs.h"
#include "testing/user_folders.h"
#include "ui/song_list_model.h"

#include <QAction>
#include <QListView>
#include <QMenu>
#include <QSignalSpy>
#include <QTest>
#include <QToolButton>

#include <gtest/gtest.h>

#include <memory>

namespace tapegrove {
namespace {

using testkit::event;
using testkit::song;
using testkit::vtrack;

struct SidebarTest : ::testing::Test {
    void list(int count, int selected = 0)
    {
        std::vector<MusicProject> songs;
        for (int i = 0; i < count; ++i) {
            MusicProject project = song(QStringLiteral("s-%1").arg(i), {vtrack(1, 1, {event(0, 100, 0, "T")})});
            project.vsName = project.name;
            songs.push_back(project);
        }
        testkit::listAndSelect(*model, songs, songs.empty() ? QString() : songs[selected].id);
        if (songs.empty())
            model->setSelectedProject(std::nullopt);
    }

    QAction* menuAction(const QString& id, const QString& text)
    {
        menu.reset(sidebar.rowMenu(id));
        for (QAction* action : menu->actions()) {
            if (action->text() == text)
                return action;
        }
        ADD_FAILURE() << "no menu entry " << text.toStdString();
        return nullptr;
    }

    QString selectedRowID() const
    {
        const QModelIndexList chosen = sidebar.list()->selectionModel()->selectedIndexes();
        return chosen.size() == 1 ? sidebar.rows().idAt(chosen.front().row()) : QString();
    }

    testkit::UserFolders folders;
    testkit::FakeModel model;
    SongSidebar sidebar{*model};
    std::unique_ptr<QMenu> menu;
};

TEST_F(SidebarTest, EmptyListAndBusyState)
{
    EXPECT_EQ(sidebar.rows().rowCount(), 0);
    EXPECT_TRUE(sidebar.addButton()->isEnabled());
    EXPECT_FALSE(sidebar.removeButton()->isEnabled());
    EXPECT_FALSE(sidebar.duplicatesButton()->isEnabled());
    EXPECT_FALSE(sidebar.clearButton()->isEnabled());

    list(2);
    EXPECT_TRUE(sidebar.removeButton()->isEnabled());
    EXPECT_TRUE(sidebar.clearButton()->isEnabled());
    testkit::internals(*model).jobStatus().setBusy(true);
    EXPECT_FALSE(sidebar.list()->isEnabled());
    for (QToolButton* button :
         {sidebar.addButton(), sidebar.removeButton(), sidebar.duplicatesButton(), sidebar.clearButton()})
        EXPECT_FALSE(button->isEnabled());
    testkit::internals(*model).jobStatus().setBusy(false);
    EXPECT_TRUE(sidebar.list()->isEnabled());
    EXPECT_TRUE(sidebar.addButton()->isEnabled());
}

TEST_F(SidebarTest, SelectionFollowsTheModelBothWays)
{
    list(3);
    EXPECT_EQ(selectedRowID(), QStringLiteral("s-0"));
    sidebar.list()->selectionModel()->setCurrentIndex(sidebar.rows().index(2), QItemSelectionModel::ClearAndSelect);
    EXPECT_EQ(model->selectedProject(), QStringLiteral("s-2"));
    model->setSelectedProject(QStringLiteral("s-1"));
    EXPECT_EQ(selectedRowID(), QStringLiteral("s-1"));
}

TEST_F(SidebarTest, RowTexts)
{
    MusicProject renamed = song(QStringLiteral("a"), {vtrack(1, 1, {}), vtrack(2, 1, {})});
    renamed.vsName = QStringLiteral("BALADA");
    renamed.name = QStringLiteral("Balada final");
    renamed.mode = 1;
    MusicProject broken = song(QStringLiteral("b"), {});
    broken.vsName = broken.name;
    broken.issues = {QStringLiteral("Take ausente")};
    testkit::listAndSelect(*model, {renamed, broken}, renamed.id);
    const QString label = model->choices().front().image->folderLabel();
    const QModelIndex first = sidebar.rows().index(0);
    EXPECT_EQ(first.data().toString(), QStringLiteral("Balada final"));
    EXPECT_EQ(first.data(SongListModel::DetailRole).toString(), QString::fromUtf8("MT2 · 44 kHz · 2 V-Tracks"));
    EXPECT_EQ(first.data(SongListModel::OriginRole).toString(), QString::fromUtf8("VS: BALADA · ") + label);
    EXPECT_FALSE(first.data(SongListModel::DamagedRole).toBool());
    const QModelIndex second = sidebar.rows().index(1);
    EXPECT_EQ(second.data(SongListModel::OriginRole).toString(), label);
    EXPECT_TRUE(second.data(SongListModel::DamagedRole).toBool());
}

TEST_F(SidebarTest, RemoveFromTheMenuAndTheBar)
{
    list(3);
    // Another row: the selection stays.
    menuAction(QStringLiteral("s-1"), QStringLiteral("Remover da lista"))->trigger();
    EXPECT_EQ(testkit::songNames(*model), (QStringList{"SONG s-0", "SONG s-2"}));
    EXPECT_EQ(model->selectedProject(), QStringLiteral("s-0"));
    EXPECT_EQ(selectedRowID(), QStringLiteral("s-0"));
    EXPECT_EQ(sidebar.rows().rowCount(), 2);

    // The selected row: the first remaining song is selected.
    model->setSelectedProject(QStringLiteral("s-2"));
    sidebar.removeButton()->click();
    EXPECT_EQ(testkit::songNames(*model), (QStringList{"SONG s-0"}));
    EXPECT_EQ(model->selectedProject(), QStringLiteral("s-0"));
    EXPECT_EQ(selectedRowID(), QStringLiteral("s-0"));

    sidebar.removeButton()->click();
    EXPECT_EQ(sidebar.rows().rowCount(), 0);
    EXPECT_EQ(model->selectedProject(), std::nullopt);
    EXPECT_FALSE(sidebar.removeButton()->isEnabled());

    // Ignored while busy, as the model ignores it.
    list(2);
    testkit::internals(*model).jobStatus().setBusy(true);
    menuAction(QStringLiteral("s-1"), QStringLiteral("Remover da lista"))->trigger();
    EXPECT_EQ(sidebar.rows().rowCount(), 2);
}

TEST_F(SidebarTest, RevealShowsTheRowsImage)
{
    list(2);
    menuAction(QStringLiteral("s-1"), QStringLiteral("Mostrar imagem no gerenciador de arquivos"))->trigger();
    ASSERT_EQ(model.reveal->revealed.size(), 1u);
    EXPECT_EQ(model.reveal->revealed.front(), model->choices()[1].image->url());
    EXPECT_EQ(model->selectedProject(), QStringLiteral("s-0"));
}

TEST_F(SidebarTest, RenameSelectsFirstThenRaisesTheFlag)
{
    list(2);
    QSignalSpy renaming(model.model.get(), &TapegroveModel::renamingSongChanged);
    menuAction(QStringLiteral("s-1"), QString::fromUtf8("Renomear…"))->trigger();
    EXPECT_EQ(model->selectedProject(), QStringLiteral("s-1"));
    EXPECT_FALSE(model->renamingSong()); // one turn of the event loop later
    ASSERT_TRUE(testkit::waitUntil([&] { return model->renamingSong(); }));
    EXPECT_EQ(renaming.count(), 1);
}

TEST_F(SidebarTest, BarButtons)
{
    list(2);
    sidebar.clearButton()->click();
    EXPECT_TRUE(model->choices().empty());
    EXPECT_EQ(sidebar.rows().rowCount(), 0);

    list(1);
    sidebar.addButton()->click(); // the fake panel is cancelled
    ASSERT_EQ(model.panels->shown.size(), 1u);
    EXPECT_EQ(model.panels->shown.front().title, QStringLiteral("Selecionar imagens Roland"));
}

TEST_F(SidebarTest, RowsAreKeptByIdAcrossChanges)
{
    list(200, 5);
    EXPECT_EQ(sidebar.rows().damageChecks(), 200);
    QSignalSpy resets(&sidebar.rows(), &QAbstractItemModel::modelReset);
    QSignalSpy inserted(&sidebar.rows(), &QAbstractItemModel::rowsInserted);
    QSignalSpy removed(&sidebar.rows(), &QAbstractItemModel::rowsRemoved);
    QSignalSpy changed(&sidebar.rows(), &QAbstractItemModel::dataChanged);

    model->renameSong(QStringLiteral("s-7"), QStringLiteral("Nova"));
    EXPECT_EQ(sidebar.rows().index(7).data().toString(), QStringLiteral("Nova"));
    EXPECT_EQ(changed.count(), 1);
    model->removeProject(QStringLiteral("s-100"));
    EXPECT_EQ(removed.count(), 1);
    EXPECT_EQ(sidebar.rows().rowCount(), 199);
    EXPECT_EQ(resets.count(), 0);
    EXPECT_EQ(inserted.count(), 0);
    EXPECT_EQ(sidebar.rows().damageChecks(), 200); // no song looked at again
    EXPECT_EQ(selectedRowID(), QStringLiteral("s-5"));
}

} // namespace
} // namespace tapegrove

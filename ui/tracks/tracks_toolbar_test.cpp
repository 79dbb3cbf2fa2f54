#include "ui/tracks/tracks_toolbar.h"

#include "ui/elided_label.h"
#include "ui/tracks/tracks_test_song.h"

#include <QCheckBox>
#include <QLabel>
#include <QMenu>
#include <QSignalSpy>
#include <QSlider>
#include <QTest>
#include <QToolButton>

namespace tapegrove {
namespace {

struct TracksToolbarTest : testkit::TracksFixture {
    TracksToolbarTest()
    {
        toolbar.resize(900, 34);
        toolbar.show();
    }

    TracksToolbar toolbar{*model};
};

TEST_F(TracksToolbarTest, CountsAndTheTinyFilter)
{
    // The tiny V-Track's group is hidden; the V-Track count keeps it.
    EXPECT_EQ(toolbar.counts().text(), QStringLiteral("2 grupos · 4 V-Tracks"));
    EXPECT_EQ(toolbar.hideTiny().text(), QStringLiteral("Ocultar < 1 s (1)"));
    EXPECT_TRUE(toolbar.hideTiny().isChecked());
    EXPECT_EQ(toolbar.hideTiny().toolTip(),
              QStringLiteral("Esconde V-Tracks com menos de 1 segundo de áudio (restos de punch-in)"));
    QTest::mouseClick(&toolbar.hideTiny(), Qt::LeftButton);
    EXPECT_FALSE(model->hideTiny());
    EXPECT_EQ(toolbar.hideTiny().text(), QStringLiteral("Ocultar < 1 s"));
    EXPECT_EQ(toolbar.counts().text(), QStringLiteral("3 grupos · 4 V-Tracks"));
}

TEST_F(TracksToolbarTest, SceneMenuChoosesTheHighlightedScene)
{
    QToolButton& scene = toolbar.sceneMenu();
    EXPECT_FALSE(scene.isHidden());
    EXPECT_EQ(scene.text(), QStringLiteral("Destacar cena"));
    QStringList items;
    for (const QAction* action : scene.menu()->actions())
        items << (action->isSeparator() ? QStringLiteral("—") : action->text());
    EXPECT_EQ(items, QStringList({"Nenhuma", "—", "Mix ao salvar", "Cena 1"}));
    scene.menu()->actions().at(3)->trigger();
    EXPECT_EQ(model->activeScene(), 1);
    EXPECT_EQ(scene.text(), QStringLiteral("Cena 1"));
    scene.menu()->actions().at(0)->trigger();
    EXPECT_EQ(model->activeScene(), std::nullopt);
    // An index no scene carries reads as none.
    model->setActiveScene(7);
    EXPECT_EQ(scene.text(), QStringLiteral("Destacar cena"));

    testkit::internals(*model).selectedSong().setScenes({MixScene{}});
    EXPECT_TRUE(scene.isHidden());
}

TEST_F(TracksToolbarTest, GroupButtonsOpenCloseMarkAndRegroup)
{
    QTest::mouseClick(&toolbar.expandAll(), Qt::LeftButton);
    // Hidden groups open too.
    EXPECT_EQ(model->expanded(), (IdSet{"g1", "g3", "g4"}));
    QTest::mouseClick(&toolbar.collapseAll(), Qt::LeftButton);
    EXPECT_TRUE(model->expanded().empty());

    // Marking takes only what is visible; unmarking clears hidden marks too.
    QTest::mouseClick(&toolbar.markAll(), Qt::LeftButton);
    EXPECT_EQ(model->selectedTracks(), (IdSet{"1-1", "2-1", "3-1"}));
    model->setSelectedTracks({"4-1", "1-1"});
    QTest::mouseClick(&toolbar.unmarkAll(), Qt::LeftButton);
    EXPECT_TRUE(model->selectedTracks().empty());

    EXPECT_EQ(toolbar.regroup().toolTip(),
              QStringLiteral("Descartar nomes e ajustes e refazer o agrupamento automático"));
    QTest::mouseClick(&toolbar.regroup(), Qt::LeftButton);
    EXPECT_NE(model->groups().front().id, QStringLiteral("g1"));
    EXPECT_TRUE(model->log().contains(model->choice()->project.name));
}

TEST_F(TracksToolbarTest, ZoomSliderReportsTheLevelAndBusyDisablesEverything)
{
    QSignalSpy zoomed(&toolbar, &TracksToolbar::zoomLevelChanged);
    toolbar.zoom().setValue(toolbar.zoom().maximum());
    ASSERT_EQ(zoomed.size(), 1);
    EXPECT_EQ(zoomed.at(0).at(0).toDouble(), 5.0);
    // Set by the tab: no echo.
    toolbar.setZoomLevel(2.5);
    EXPECT_EQ(zoomed.size(), 1);
    EXPECT_EQ(toolbar.zoom().value(), toolbar.zoom().maximum() / 2);

    testkit::internals(*model).jobStatus().setBusy(true);
    EXPECT_FALSE(toolbar.isEnabled());
    QTest::mouseClick(&toolbar.expandAll(), Qt::LeftButton);
    EXPECT_TRUE(model->expanded().empty());
    testkit::internals(*model).jobStatus().setBusy(false);
    EXPECT_TRUE(toolbar.isEnabled());
}

} // namespace
} // namespace tapegrove

#include "ui/timeline/ruler_view.h"

#include "testing/fake_preview_player.h"

#include <QRectF>
#include <QTest>

#include <gtest/gtest.h>

#include <vector>

namespace tapegrove {
namespace {

struct RulerViewTest : ::testing::Test {
    RulerViewTest()
    {
        player.onProjectSeek = [this](double seconds) { mixerSeeks.push_back(seconds); };
    }

    void place(RulerView& ruler)
    {
        ruler.resize(400, 22);
        ruler.setWindow({44100 * 10, 44100 * 50}, 44100);
        ruler.show();
    }

    testkit::FakePreviewPlayer player;
    std::vector<double> mixerSeeks;
};

TEST_F(RulerViewTest, WithoutASeekActionItMovesThePlayerOnlyWhileItHasAPlayhead)
{
    RulerView ruler(player);
    place(ruler);
    QTest::mouseClick(&ruler, Qt::LeftButton, {}, QPoint(200, 10));
    EXPECT_TRUE(mixerSeeks.empty());

    // While the mixer drives the transport the click goes to it.
    player.setMixerPosition(12.0);
    QTest::mouseClick(&ruler, Qt::LeftButton, {}, QPoint(200, 10));
    QTest::mouseClick(&ruler, Qt::LeftButton, {}, QPoint(100, 10));
    EXPECT_EQ(mixerSeeks, (std::vector<double>{30, 20}));
}

TEST_F(RulerViewTest, DraggingSeeksContinuouslyAndStopsAtTheEnds)
{
    std::vector<double> seeks;
    RulerView ruler(player, [&](double seconds) { seeks.push_back(seconds); });
    place(ruler);
    QTest::mousePress(&ruler, Qt::LeftButton, {}, QPoint(0, 10));
    QTest::mouseMove(&ruler, QPoint(300, 10));
    QTest::mouseMove(&ruler, QPoint(399, 10));
    QTest::mouseRelease(&ruler, Qt::LeftButton, {}, QPoint(399, 10));
    ASSERT_GE(seeks.size(), 2u);
    EXPECT_DOUBLE_EQ(seeks.front(), 10);
    EXPECT_DOUBLE_EQ(seeks.back(), 10 + 40 * 399.0 / 400);
    // The caller's action seeks even while a preview is prepared; the player is left alone.
    EXPECT_TRUE(mixerSeeks.empty());
}

// Every tick's label shows whole, the one of a tick at the ruler's right edge
// too: it runs into the room its caller leaves, and what would still be cut
// moves left.
TEST_F(RulerViewTest, EveryLabelShowsWhole)
{
    for (const int room : {0, 12}) {
        RulerView ruler(player);
        ruler.setLabelRoom(room);
        // 0-40 s over 400 points: a tick every 10 s, the last one, 0:40, on the edge.
        ruler.resize(400 + room, 22);
        ruler.setWindow({0, 44100 * 40}, 44100);
        ASSERT_EQ(ruler.rulerWidth(), 400);
        const std::vector<QRectF> boxes = ruler.labelBoxes();
        ASSERT_EQ(boxes.size(), 5u);
        for (const QRectF& box : boxes)
            EXPECT_TRUE(QRectF(ruler.rect()).contains(box)) << room << " " << box.x() << " " << box.width();
        EXPECT_DOUBLE_EQ(boxes.front().x(), 3);
        EXPECT_GT(boxes.back().right(), 400 - 3) << "the last label sits above its tick";
    }
}

TEST_F(RulerViewTest, CarriesItsHelpText)
{
    RulerView ruler(player);
    EXPECT_EQ(ruler.toolTip(), QStringLiteral("Clique ou arraste para navegar na reprodução"));
}

} // namespace
} // namespace tapegrove

/*
 * Tests the playhead overlay against a fake preview player. The first test checks that the line
 * follows the mixer position through the window and lane mapping and hides outside the window. The
 * second checks that the overlay fills its parent, stays under no later child, lets clicks through
 * and paints red.
 */
#include "ui/timeline/playhead_overlay.h"

#include "testing/fake_preview_player.h"

#include <QImage>
#include <QPushButton>
#include <QTest>

#include <gtest/gtest.h>

namespace tapegrove {
namespace {

TEST(PlayheadOverlay, FollowsThePlayerInsideTheWindow)
{
    testkit::FakePreviewPlayer player;
    QWidget area;
    area.resize(600, 200);
    PlayheadOverlay overlay(player, &area);
    overlay.setWindow({0, 44100 * 10}, 44100);
    overlay.setLane(240, 300);
    area.show();
    EXPECT_EQ(overlay.lineX(), std::nullopt);

    player.setMixerPosition(5.0);
    // The lane is 300 points wide from x 240 over 10 s, so 5 s lies halfway: 240 + 150 = 390.
    EXPECT_EQ(overlay.lineX(), 390.0);
    player.setMixerPosition(10.0);
    EXPECT_EQ(overlay.lineX(), 540.0);
    // Scrolling the window away from the playhead hides it.
    overlay.setWindow({44100 * 11, 44100 * 21}, 44100);
    EXPECT_EQ(overlay.lineX(), std::nullopt);
    player.setMixerPosition(11.0);
    // 11 s is the new window's start, so the line sits at the lane's offset, 240.
    EXPECT_EQ(overlay.lineX(), 240.0);
    overlay.setLane(0, 600);
    EXPECT_EQ(overlay.lineX(), 0.0);
    // No mixer position means no playhead, so the line goes.
    player.setMixerPosition(std::nullopt);
    EXPECT_EQ(overlay.lineX(), std::nullopt);
}

TEST(PlayheadOverlay, CoversItsParentAboveTheOtherViewsAndLetsClicksThrough)
{
    testkit::FakePreviewPlayer player;
    QWidget area;
    area.resize(400, 100);
    PlayheadOverlay overlay(player, &area);
    overlay.setWindow({0, 100}, 100);
    overlay.setLane(0, 400);
    auto* below = new QPushButton(&area);
    below->setGeometry(0, 0, 400, 100);
    int clicks = 0;
    QObject::connect(below, &QPushButton::clicked, [&] { ++clicks; });
    // Resized after the overlay was made, so the geometry check below depends on the overlay
    // handling the parent's resize event.
    area.resize(500, 120);
    area.show();
    EXPECT_EQ(overlay.geometry(), QRect(0, 0, 500, 120));
    // The button is found under the point because the overlay is transparent for mouse events.
    EXPECT_EQ(area.childAt(50, 50), below);
    QTest::mouseClick(below, Qt::LeftButton, {}, QPoint(50, 50));
    EXPECT_EQ(clicks, 1);

    player.setMixerPosition(0.5);
    const QImage picture = area.grab().toImage();
    // 0.5 s is the middle of the 1-second window over 400 points, so the line is at x 200.
    EXPECT_EQ(picture.pixelColor(200, 60).red(), 255);
    EXPECT_LT(picture.pixelColor(200, 60).green(), 80);
}

} // namespace
} // namespace tapegrove

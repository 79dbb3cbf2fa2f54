#include "ui/tracks/tracks_toolbar_rules.h"

#include "testing/qt_printers.h"

#include <gtest/gtest.h>

namespace tapegrove {
namespace {

MixScene scene(int index)
{
    MixScene made;
    made.index = index;
    return made;
}

TEST(TracksToolbarRules, Texts)
{
    EXPECT_EQ(TracksToolbarRules::counts(3, 12), QStringLiteral("3 grupos · 12 V-Tracks"));
    EXPECT_EQ(TracksToolbarRules::hideTinyLabel(0), QStringLiteral("Ocultar < 1 s"));
    EXPECT_EQ(TracksToolbarRules::hideTinyLabel(3), QStringLiteral("Ocultar < 1 s (3)"));
    EXPECT_EQ(TracksToolbarRules::sceneMenuTitle(std::nullopt), QStringLiteral("Destacar cena"));
    EXPECT_EQ(TracksToolbarRules::sceneMenuTitle(scene(0)), QStringLiteral("Mix ao salvar"));
    EXPECT_EQ(TracksToolbarRules::sceneMenuTitle(scene(2)), QStringLiteral("Cena 2"));
}

TEST(TracksToolbarRules, TheSceneMenuNeedsAStoredScene)
{
    EXPECT_FALSE(TracksToolbarRules::showsSceneMenu({}));
    EXPECT_FALSE(TracksToolbarRules::showsSceneMenu({scene(0)}));
    EXPECT_TRUE(TracksToolbarRules::showsSceneMenu({scene(0), scene(1)}));
}

TEST(TracksToolbarRules, ZoomSliderCoversZeroToFive)
{
    EXPECT_EQ(TracksToolbarRules::zoomToSlider(0), 0);
    EXPECT_EQ(TracksToolbarRules::zoomToSlider(5), TracksToolbarRules::kZoomSteps);
    EXPECT_EQ(TracksToolbarRules::zoomToSlider(9), TracksToolbarRules::kZoomSteps);
    EXPECT_EQ(TracksToolbarRules::sliderToZoom(TracksToolbarRules::zoomToSlider(2.5)), 2.5);
    EXPECT_EQ(TracksToolbarRules::sliderToZoom(-3), 0);
}

} // namespace
} // namespace tapegrove

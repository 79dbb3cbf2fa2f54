// Pictures of the scenes tab for review, in the build folder.
#include "testing/fake_services.h"
#include "testing/model_internals.h"
#include "testing/model_songs.h"
#include "testing/user_folders.h"
#include "ui/scenes/scenes_tab.h"
#include "ui/screenshot_support.h"

#include <gtest/gtest.h>

namespace tapegrove {
namespace {

using testkit::event;
using testkit::shoot;
using testkit::song;
using testkit::vtrack;

TEST(ScenesScreenshots, CardsAndTheActiveScene)
{
    // Tracks 1 to 4 get two V-Tracks each and tracks 5 to 12 get one, giving 4×2 + 8 = 16 entries,
    // each holding one event.
    testkit::UserFolders folders;
    testkit::FakeModel model;
    std::vector<AudioTrack> tracks;
    for (int t = 1; t <= 12; ++t) {
        for (int v = 1; v <= (t <= 4 ? 2 : 1); ++v)
            tracks.push_back(vtrack(t, v, {event(0, 441000, 0, QStringLiteral("T%1-%2").arg(t).arg(v))}));
    }
    // Given the push order, index 1 is track 1's second V-Track and index 3 is track 2's second,
    // so both names land on V-Track 2 rows.
    tracks[1].name = QStringLiteral("Bumbo");
    tracks[3].name = QStringLiteral("Caixa");
    testkit::listAndSelect(*model, {song(QStringLiteral("s"), tracks)}, QStringLiteral("s"));
    auto& selected = testkit::internals(*model).selectedSong();
    TrackGroup drums;
    drums.id = QStringLiteral("drums");
    drums.trackIDs = {QStringLiteral("1-1"), QStringLiteral("2-1"), QStringLiteral("1-2"), QStringLiteral("2-2")};
    drums.colorIndex = 2;
    TrackGroup guitars;
    guitars.id = QStringLiteral("guitars");
    guitars.trackIDs = {QStringLiteral("5-1"), QStringLiteral("6-1"), QStringLiteral("7-1")};
    guitars.colorIndex = 5;
    selected.setGroups({drums, guitars});
    std::vector<MixScene> scenes;
    // Nine scenes, 0 to 8. Odd ones point entries 0 and 1 at V-Track 2, and scenes 7 and 8 point
    // entries 4 to 11 at V-Track 9, which no track has.
    for (int index = 0; index <= 8; ++index) {
        MixScene scene;
        scene.index = index;
        scene.vtracks.fill(1);
        if (index % 2 == 1)
            scene.vtracks[0] = scene.vtracks[1] = 2;
        if (index >= 7) {
            for (int t = 4; t < 12; ++t)
                scene.vtracks[static_cast<std::size_t>(t)] = 9;
        }
        // Only scene 3 is flagged as last used.
        scene.lastUsed = index == 3;
        scenes.push_back(scene);
    }
    selected.setScenes(scenes);
    // Scene 3 is made active before the tab exists, so the first picture already shows its detail
    // panel.
    model->setActiveScene(3);

    ScenesTab tab(*model);
    tab.resize(820, 620);
    tab.show();
    shoot(tab, QStringLiteral("scenes-tab"));
    // Scene 7 has most entries aimed at the absent V-Track 9, which is the mostly empty case this
    // picture shows.
    model->setActiveScene(7);
    shoot(tab, QStringLiteral("scenes-tab-sparse"));
    // Halving the width makes the adaptive grid fit fewer cards per row.
    tab.resize(420, 620);
    shoot(tab, QStringLiteral("scenes-tab-narrow"));
}

} // namespace
} // namespace tapegrove

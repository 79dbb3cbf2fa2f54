#include "model/tapegrove_model.h"

#include "testing/fake_services.h"
#include "testing/model_internals.h"
#include "testing/model_songs.h"
#include "testing/user_folders.h"

#include <QThreadPool>

#include <cmath>
#include <limits>

#include <gtest/gtest.h>

namespace tapegrove {
namespace {

using testkit::event;
using testkit::FakeModel;
using testkit::vtrack;

const QString kFirst = QStringLiteral("a-0");
const QString kSecond = QStringLiteral("a-1");

MixScene scene(int index, int vtrackOfAll)
{
    MixScene made;
    made.index = index;
    made.vtracks.fill(vtrackOfAll);
    return made;
}

class MixerWiringTest : public ::testing::Test {
protected:
    MixerWiringTest()
    {
        // Ten seconds long; track 2 starts on its V-Track 3.
        songs = {testkit::song(kFirst, {vtrack(1, 1, {event(0, 441000, 0, "TAKE0001")}),
                                        vtrack(2, 3, {event(0, 44100, 0, "TAKE0002")})}),
                 testkit::song(kSecond, {vtrack(1, 2, {event(0, 44100, 0, "TAKE0003")})})};
        testkit::listAndSelect(*model, songs, kFirst);
    }
    ~MixerWiringTest() override { QThreadPool::globalInstance()->waitForDone(); }

    void select(const QString& id) { testkit::listAndSelect(*model, songs, id, model->choices().front().image); }
    // Prepares the selected song and completes the preparation.
    void makeReady()
    {
        model->prepareMixer(false);
        model.mixer->completePreparation();
        ASSERT_TRUE(model.mixer->ready());
    }

    testkit::UserFolders folders;
    FakeModel model;
    std::vector<MusicProject> songs;
};

TEST_F(MixerWiringTest, CurrentStateComesFromTheEngineTheMemoryOrTheSong)
{
    // The song alone: each channel on its track's first V-Track.
    MixerState initial = model->currentMixerState();
    EXPECT_EQ(initial, MixerState::initial(songs[0], std::nullopt, {}));
    EXPECT_EQ(initial.channels[1].vtrack, 3);
    EXPECT_FALSE(initial.scene);

    // With scenes: the active one, else the first; links pan the pair.
    testkit::internals(*model).selectedSong().setScenes({scene(0, 2), scene(4, 5)});
    testkit::internals(*model).selectedSong().setLinkedPairs({1});
    initial = model->currentMixerState();
    EXPECT_EQ(initial.scene, 0);
    EXPECT_EQ(initial.channels[0].pan, -1.0f);
    EXPECT_EQ(initial.channels[1].pan, 1.0f);
    model->setActiveScene(4);
    EXPECT_EQ(model->currentMixerState().channels[5].vtrack, 5);
    EXPECT_TRUE(model->mixerStates().empty()); // reading stores nothing

    MixerState remembered;
    remembered.masterDB = -3.0f;
    testkit::internals(*model).mixerWiring().setMixerStates({{kFirst, remembered}});
    EXPECT_EQ(model->currentMixerState(), remembered);

    // While the engine holds the song, its live state.
    model->prepareMixer(false);
    MixerState live = remembered;
    live.masterDB = -9.0f;
    model.mixer->completePreparation();
    model.mixer->setState(live);
    EXPECT_EQ(model->currentMixerState(), live);

    model->setSelectedProject(std::nullopt);
    EXPECT_EQ(model->currentMixerState(), MixerState());
}

TEST_F(MixerWiringTest, ChannelEditsLeaveTheSceneAndReachAReadyEngine)
{
    testkit::internals(*model).selectedSong().setScenes({scene(0, 1), scene(2, 4)});
    model->mixerScene(model->scenes()[1]);
    EXPECT_EQ(model->activeScene(), 2);
    MixerState stored = model->mixerStates().at(kFirst);
    EXPECT_EQ(stored.scene, 2);
    EXPECT_EQ(stored.channels[15].vtrack, 4);
    EXPECT_EQ(stored.channels[0].decibels, 0.0f);
    EXPECT_TRUE(model->sessionDirty());

    makeReady();
    model.mixer->calls.clear();
    model->editMixerChannel(3, [](MixerChannel& channel) { channel.decibels = -12.0f; });
    stored = model->mixerStates().at(kFirst);
    EXPECT_FALSE(stored.scene);
    EXPECT_FALSE(model->activeScene());
    EXPECT_EQ(stored.channels[3].decibels, -12.0f);
    EXPECT_EQ(stored.channels[15].vtrack, 4);
    EXPECT_EQ(model.mixer->calls, QStringList{"setState"});
    EXPECT_EQ(model.mixer->state(), stored);
}

TEST_F(MixerWiringTest, InvalidAndOutOfRangeEditsAreDropped)
{
    const auto edits = std::vector<std::function<void()>>{
        [&] { model->editMixerChannel(16, [](MixerChannel& c) { c.mute = true; }); },
        [&] { model->editMixerChannel(-1, [](MixerChannel& c) { c.mute = true; }); },
        [&] { model->editMixerChannel(0, [](MixerChannel& c) { c.pan = 1.5f; }); },
        [&] {
            model->editMixerChannel(0, [](MixerChannel& c) { c.decibels = std::numeric_limits<float>::quiet_NaN(); });
        },
        [&] { model->editMixer([](MixerState& s) { s.masterDB = 7.0f; }); },
        [&] { model->mixerScene(scene(3, 17)); },
    };
    for (const auto& edit : edits)
        edit();
    EXPECT_TRUE(model->mixerStates().empty());
    EXPECT_FALSE(model->sessionDirty());
}

TEST_F(MixerWiringTest, EditsWhilePreparingAreLost)
{
    model->prepareMixer(false);
    model->editMixerChannel(0, [](MixerChannel& c) { c.solo = true; });
    EXPECT_TRUE(model->mixerStates().empty());
    EXPECT_FALSE(model->currentMixerState().channels[0].solo);
}

TEST_F(MixerWiringTest, APreparationTakesBusyAndHandsTheTransportOverWhenReady)
{
    model->mixerSeek(2.5);
    EXPECT_EQ(model.player->mixerPosition(), 2.5); // the playhead moves while nothing is loaded
    model->activateMixerTransport();
    model->prepareMixer(true);
    EXPECT_TRUE(model->busy());
    EXPECT_FALSE(model->mixerTransport());
    EXPECT_FALSE(model.player->mixerPosition());
    EXPECT_EQ(model->status(), QStringLiteral("Preparando cache do mixer…"));
    EXPECT_EQ(model.mixer->prepareCount, 1);
    model->prepareMixer(true); // busy
    EXPECT_EQ(model.mixer->prepareCount, 1);

    model.mixer->reportProgress(0.5, QStringLiteral("Decodificando…"));
    EXPECT_EQ(model->progress(), 0.5);
    EXPECT_TRUE(model->busy());
    model.mixer->calls.clear();
    model.mixer->completePreparation();
    EXPECT_FALSE(model->busy());
    EXPECT_TRUE(model->mixerTransport());
    EXPECT_EQ(model.mixer->calls, (QStringList{"seek 2.5", "play"}));
    EXPECT_TRUE(model.mixer->playing());
    EXPECT_EQ(model->status(), QString::fromUtf8(testkit::FakeMixerEngine::kReadyMessage));
    EXPECT_TRUE(model->log().contains(QStringLiteral("Decodificando…\n")));

    // Ready now: play goes straight to the engine, and a plain preparation does nothing.
    model.mixer->calls.clear();
    model->prepareMixer(false);
    EXPECT_TRUE(model.mixer->calls.isEmpty());
    model.mixer->pause();
    model->prepareMixer(true);
    EXPECT_EQ(model.mixer->calls, (QStringList{"pause", "play"}));
    EXPECT_EQ(model.mixer->prepareCount, 1);
}

TEST_F(MixerWiringTest, FailedOrCancelledPreparationsReleaseBusyAndKeepThePreviewTransport)
{
    for (const bool fail : {true, false}) {
        model->prepareMixer(true);
        ASSERT_TRUE(model->busy());
        if (fail) {
            model.mixer->failPreparation(QStringLiteral("Disco cheio."));
            EXPECT_EQ(model->status(), QStringLiteral("Disco cheio."));
        } else {
            // A preview starting to play suspends the mixer, which cancels.
            model->previewTrack(songs[0].tracks[0]);
            model.player->startPlaying(3);
            EXPECT_EQ(model->status(), QString::fromUtf8(testkit::FakeMixerEngine::kCancelledMessage));
        }
        EXPECT_FALSE(model->busy());
        EXPECT_FALSE(model->mixerTransport());
        EXPECT_FALSE(model.mixer->playing());
    }
}

TEST_F(MixerWiringTest, UnloadingWhilePreparingReleasesBusyAndRemembersTheState)
{
    model->editMixerChannel(1, [](MixerChannel& c) { c.mute = true; });
    model->prepareMixer(false);
    ASSERT_TRUE(model->busy());
    select(kSecond);
    EXPECT_FALSE(model->busy());
    EXPECT_FALSE(model.mixer->preparing());
    EXPECT_TRUE(model->mixerStates().at(kFirst).channels[1].mute);
    model.mixer->completePreparation(); // nothing is pending any more
    EXPECT_FALSE(model->mixerTransport());

    // The busy state of another job is left alone.
    testkit::internals(*model).jobStatus().setBusy(true);
    model->unloadMixer();
    EXPECT_TRUE(model->busy());
}

TEST_F(MixerWiringTest, SwitchingSongsKeepsEachSongsLiveSettings)
{
    makeReady();
    MixerState live = model.mixer->state();
    live.channels[0].decibels = -20.0f;
    model.mixer->setState(live); // as the console's engine holds it
    select(kSecond);
    EXPECT_EQ(model->mixerStates().at(kFirst), live);
    EXPECT_EQ(model->currentMixerState(), MixerState::initial(songs[1], std::nullopt, {}));
    select(kFirst);
    EXPECT_EQ(model->currentMixerState(), live);
}

TEST_F(MixerWiringTest, SeeksAreClampedToTheSong)
{
    const std::pair<double, double> rows[] = {
        {-5, 0}, {4.25, 4.25}, {11, 10}, {std::numeric_limits<double>::quiet_NaN(), 0}, {HUGE_VAL, 10},
    };
    for (const auto& [asked, expected] : rows) {
        model->mixerSeek(asked);
        EXPECT_EQ(model->mixerCue(), expected) << asked;
        EXPECT_EQ(model.player->mixerPosition(), expected) << asked;
    }
    makeReady();
    model.mixer->seeks.clear();
    model->mixerSeek(3);
    EXPECT_EQ(model.mixer->seeks, std::vector<double>{3});
    // A click on the ruler while the mixer drives the transport seeks too.
    model.player->onProjectSeek(20);
    EXPECT_EQ(model.mixer->seeks, (std::vector<double>{3, 10}));
}

TEST_F(MixerWiringTest, StopFollowsTheTransportsOwner)
{
    makeReady();
    model->mixerSeek(6);
    model.mixer->play();
    const int stops = model.player->stopCount;
    model->stopTransport();
    EXPECT_EQ(model->mixerCue(), 0.0);
    EXPECT_EQ(model.mixer->position(), 0.0);
    EXPECT_EQ(model.player->mixerPosition(), 0.0);
    EXPECT_EQ(model.player->stopCount, stops);

    model->unloadMixer();
    model->stopTransport();
    EXPECT_EQ(model.player->stopCount, stops + 1);
}

TEST_F(MixerWiringTest, ClearingTheCacheLeavesTheTransportWithTheMixer)
{
    makeReady();
    model->mixerSeek(4);
    model.mixer->calls.clear();
    model->clearMixerCache();
    EXPECT_EQ(model.mixer->calls, (QStringList{"unload", "clearCache", "unload"}));
    EXPECT_TRUE(model->mixerTransport());
    EXPECT_EQ(model.player->mixerPosition(), 4.0);
    EXPECT_EQ(model->status(), QString::fromUtf8(testkit::FakeMixerEngine::kCacheClearedMessage));
    EXPECT_FALSE(model->busy());

    testkit::internals(*model).jobStatus().setBusy(true);
    model.mixer->calls.clear();
    model->clearMixerCache();
    EXPECT_TRUE(model.mixer->calls.isEmpty());
}

} // namespace
} // namespace tapegrove

#include "model/tapegrove_model.h"

#include "model/grouping.h"
#include "testing/fake_services.h"
#include "testing/model_internals.h"
#include "testing/model_songs.h"
#include "testing/user_folders.h"

#include <QCoreApplication>
#include <QThreadPool>

#include <gtest/gtest.h>

namespace tapegrove {
namespace {

using testkit::event;
using testkit::FakeModel;
using testkit::vtrack;

const QString kFirst = QStringLiteral("a-0");
const QString kSecond = QStringLiteral("a-1");

// Track 1 and 2 play a take each; 3-1 is a fragment shorter than a second.
MusicProject threeTracks(const QString& id)
{
    return testkit::song(
        id, {vtrack(1, 1, {event(0, 88200, 0, "TAKE0001")}), vtrack(2, 1, {event(0, 88200, 0, "TAKE0002")}),
             vtrack(3, 1, {event(0, 100, 0, "TAKE0003")})});
}

std::set<QString> keys(const WaveMap& waves)
{
    std::set<QString> ids;
    for (const auto& [id, wave] : waves)
        ids.insert(id);
    return ids;
}

class WaveformsTest : public ::testing::Test {
protected:
    WaveformsTest() : songs{threeTracks(kFirst), threeTracks(kSecond)} {}
    ~WaveformsTest() override
    {
        model.waveforms->openGate();
        QThreadPool::globalInstance()->waitForDone();
    }

    void select(const QString& id) { testkit::listAndSelect(*model, songs, id, image); }

    testkit::UserFolders folders;
    FakeModel model;
    std::vector<MusicProject> songs;
    ImageRef image = testkit::blankImage();
};

TEST_F(WaveformsTest, OverviewsArePublishedAndCached)
{
    std::vector<double> progress;
    QObject::connect(model.model.get(), &TapegroveModel::wavesProgressChanged,
                     [&] { progress.push_back(model->wavesProgress()); });
    select(kFirst);
    ASSERT_TRUE(testkit::waitUntil([&] { return !model.waveforms->saved().empty(); }));
    ASSERT_TRUE(testkit::waitUntil([&] { return model->wavesProgress() == 1.0; }));
    EXPECT_EQ(progress, (std::vector<double>{0, 1.0 / 3, 2.0 / 3, 1}));
    EXPECT_EQ(model->waves().at(QStringLiteral("2-1")), (TrackWave{0, {2, 1}}));
    EXPECT_EQ(keys(model->waves()), (std::set<QString>{"1-1", "2-1", "3-1"}));
    EXPECT_EQ(model.waveforms->saved().front().first, kFirst);
    EXPECT_EQ(model.waveforms->saved().front().second, model->waves());
}

TEST_F(WaveformsTest, EachArrivingOverviewChangesOnlyItsOwnEntry)
{
    std::vector<std::size_t> sizes;
    const TrackWave* first = nullptr;
    QObject::connect(model.model.get(), &TapegroveModel::wavesChanged, [&] {
        sizes.push_back(model->waves().size());
        if (!first && !model->waves().empty())
            first = &model->waves().begin()->second;
    });
    select(kFirst);
    ASSERT_TRUE(testkit::waitUntil([&] { return model->wavesProgress() == 1.0; }));
    EXPECT_EQ(sizes, (std::vector<std::size_t>{1, 2, 3}));
    // The entry that came first is the same object at the end: the others
    // were added beside it, never by replacing the whole collection.
    EXPECT_EQ(first, &model->waves().at(QStringLiteral("1-1")));
}

TEST_F(WaveformsTest, ACachedUnsupportedOrEmptySongDecodesNothing)
{
    const WaveformBuilder::Waves cached{{QStringLiteral("1-1"), TrackWave{3, {9}}}};
    model.waveforms->setCache(kFirst, cached);
    songs[1].mode = 3;
    select(kFirst);
    EXPECT_EQ(model->waves(), cached);
    EXPECT_EQ(model->wavesProgress(), 1.0);
    select(kSecond);
    EXPECT_TRUE(model->waves().empty());
    EXPECT_EQ(model->wavesProgress(), 1.0);
    // A song without V-Tracks is done at once too.
    songs[1] = testkit::song(kSecond, {});
    select(kSecond);
    EXPECT_EQ(model->wavesProgress(), 1.0);
    QThreadPool::globalInstance()->waitForDone();
    EXPECT_EQ(model.waveforms->buildCount(), 0);
}

TEST_F(WaveformsTest, ANewerSelectionSupersedesARunningComputation)
{
    songs[1] = testkit::song(kSecond, {vtrack(4, 2, {event(0, 100, 0, "TAKE0004")})});
    std::set<QString> published;
    QObject::connect(model.model.get(), &TapegroveModel::wavesChanged, [&] {
        const std::set<QString> now = keys(model->waves());
        published.insert(now.begin(), now.end());
    });
    model.waveforms->closeGate();
    select(kFirst);
    ASSERT_TRUE(testkit::waitUntil([&] { return model.waveforms->buildCount() == 1; }));
    select(kSecond);
    model.waveforms->openGate();
    ASSERT_TRUE(testkit::waitUntil([&] { return model->wavesProgress() == 1.0; }));
    QThreadPool::globalInstance()->waitForDone();
    QCoreApplication::processEvents();
    EXPECT_EQ(published, std::set<QString>{"4-2"});
    EXPECT_EQ(model->waves(), (WaveMap{{QStringLiteral("4-2"), TrackWave{0, {4, 2}}}}));
    ASSERT_EQ(model.waveforms->saved().size(), 1u); // none for the interrupted song
    EXPECT_EQ(model.waveforms->saved().front().first, kSecond);
}

TEST_F(WaveformsTest, ClearingTheListCancelsTheComputation)
{
    model.waveforms->closeGate();
    select(kFirst);
    ASSERT_TRUE(testkit::waitUntil([&] { return model.waveforms->buildCount() == 1; }));
    model->clearAll();
    model.waveforms->openGate();
    QThreadPool::globalInstance()->waitForDone();
    QCoreApplication::processEvents();
    EXPECT_TRUE(model->waves().empty());
    EXPECT_EQ(model->wavesProgress(), 1.0);
    EXPECT_TRUE(model.waveforms->saved().empty());
}

class PlaySelectionTest : public ::testing::Test {
protected:
    PlaySelectionTest()
    {
        project = threeTracks(kFirst);
        testkit::listAndSelect(*model, {project}, kFirst);
        TrackGroup drums{QStringLiteral("G1"), QStringLiteral("Bateria"), {"1-1", "2-1"}, 0, 0, {}, true};
        TrackGroup fragment{QStringLiteral("G2"), QString(), {"3-1"}, 1, 0, {}, true};
        testkit::internals(*model).selectedSong().setGroups({drums, fragment});
    }
    ~PlaySelectionTest() override { QThreadPool::globalInstance()->waitForDone(); }

    QString title(const QString& label) const { return project.name + QStringLiteral(" · ") + label; }
    QStringList requests() const { return model.player->requests; }

    testkit::UserFolders folders;
    FakeModel model;
    MusicProject project;
};

MixScene sceneOf(int index, int track1VTrack)
{
    MixScene scene;
    scene.index = index;
    scene.vtracks.fill(1);
    scene.vtracks[0] = track1VTrack;
    return scene;
}

TEST_F(PlaySelectionTest, WithNothingInspectedItPlaysTheSongsScenesOrEverythingVisible)
{
    model->playSelection();
    EXPECT_EQ(requests(), QStringList{title(project.name)});

    model.player->stop();
    testkit::internals(*model).selectedSong().setScenes({sceneOf(0, 1), sceneOf(3, 2)});
    model->playSelection();
    EXPECT_EQ(requests().last(), title(QStringLiteral("Mix ao salvar")));

    model.player->stop();
    model->setActiveScene(3);
    model->playSelection(); // scene 3 wants 1-2, which the song lacks: the rest plays
    EXPECT_EQ(requests().last(), title(QStringLiteral("Cena 3")));

    // A scene whose V-Tracks are all missing plays nothing.
    model.player->stop();
    const qsizetype before = requests().size();
    MixScene empty;
    empty.index = 5;
    empty.vtracks.fill(9);
    model->playScene(empty);
    EXPECT_EQ(requests().size(), before);
}

TEST_F(PlaySelectionTest, InspectedGroupsAndTracksPlayAlone)
{
    model->setInspected(InspectedItem::group(QStringLiteral("G1")));
    model->playSelection();
    EXPECT_EQ(requests(), QStringList{title(QStringLiteral("Bateria"))});

    model.player->stop();
    model->setInspected(InspectedItem::group(QStringLiteral("G2"))); // only a hidden fragment
    model->playSelection();
    model->setInspected(InspectedItem::track(QStringLiteral("7-1")));
    model->playSelection();
    EXPECT_EQ(requests().size(), 1);

    model->setInspected(InspectedItem::track(QStringLiteral("3-1")));
    model->playSelection();
    EXPECT_EQ(requests().last(), project.name + QStringLiteral(" · Pista 3 / V-Track 1"));

    model.player->stop();
    model->playGroup(model->groups()[0]);
    EXPECT_EQ(requests().last(), title(Grouping::displayName(model->groups()[0], project)));
}

TEST_F(PlaySelectionTest, APausedPreviewResumesUnlessItReachedItsEnd)
{
    model->playSelection();
    model.player->startPlaying(4);
    model->playSelection();
    EXPECT_EQ(model.player->toggleCount, 1);
    EXPECT_FALSE(model.player->playing());

    model.player->movePosition(4);
    model->playSelection();
    EXPECT_EQ(model.player->toggleCount, 1);
    EXPECT_EQ(requests().size(), 2);
}

TEST_F(PlaySelectionTest, TheMixerTabAndTransportGoToTheMixer)
{
    model->playSelection();
    model.player->startPlaying(4);
    model.player->toggle(); // paused preview

    model->setMainTab(TapegroveModel::MainTab::Mixer);
    model->playSelection();
    EXPECT_EQ(model.mixer->prepareCount, 1);
    model.mixer->completePreparation();
    EXPECT_TRUE(model.mixer->playing());
    EXPECT_TRUE(model->mixerTransport());

    model->playSelection();
    EXPECT_FALSE(model.mixer->playing());
    model->playSelection();
    EXPECT_TRUE(model.mixer->playing());

    // A scene under the mixer transport changes the mix and keeps it playing.
    model.mixer->pause();
    model->playScene(sceneOf(2, 2));
    EXPECT_EQ(model->activeScene(), 2);
    EXPECT_EQ(model.mixer->state().channels[0].vtrack, 2);
    EXPECT_TRUE(model.mixer->playing());
}

TEST_F(PlaySelectionTest, NothingPlaysWithoutASongOrAVisibleTrack)
{
    testkit::internals(*model).selectedSong().setGroups({model->groups()[1]});
    model->playSelection();
    model->setSelectedProject(std::nullopt);
    model->playSelection();
    model->previewTrack(project.tracks[0]);
    model->playGroup(TrackGroup{QStringLiteral("G1"), QString(), {"1-1"}, 0, 0, {}, false});
    EXPECT_TRUE(requests().isEmpty());
}

} // namespace
} // namespace tapegrove

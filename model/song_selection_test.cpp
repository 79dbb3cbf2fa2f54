#include "model/tapegrove_model.h"

#include "archive/scene_reader.h"
#include "model/group_store.h"
#include "model/grouping.h"
#include "testing/backup_builder.h"
#include "testing/fake_services.h"
#include "testing/model_internals.h"
#include "testing/model_songs.h"
#include "testing/user_folders.h"

#include <QThreadPool>

#include <gtest/gtest.h>

namespace tapegrove {
namespace {

using testkit::BackupBuilder;
using testkit::FakeModel;

// One song of four V-Tracks from three takes, with scenes 1 and 3 stored and
// channels 1-2 linked; `bad` lists unreadable sectors.
ImageRef backupWithScenes(std::vector<std::int64_t> bad = {})
{
    testkit::MixerRecord mixer;
    mixer.stored = {1, 0, 1, 0, 0, 0, 0, 0};
    mixer.scenes[2].fill(1); // scene 3 plays V-Track 2 everywhere
    mixer.links[0] = 1;
    mixer.links[1] = 1;
    const QByteArray backup =
        BackupBuilder()
            .record(QStringLiteral("SONG"), testkit::SongRecord{QStringLiteral("CENAS"), 1, 0}.bytes())
            .record(QStringLiteral("EVENTLST"),
                    testkit::EventListRecord{
                        {{1, 1, 0, 100, 0, 1}, {2, 1, 0, 100, 0, 2}, {2, 2, 200, 300, 0, 3}, {3, 1, 0, 100, 0, 3}}}
                        .bytes())
            .record(QStringLiteral("MIXER"), mixer.bytes())
            .record(testkit::takeName(1), testkit::takePayload(1))
            .record(testkit::takeName(2), testkit::takePayload(1))
            .record(testkit::takeName(3), testkit::takePayload(1))
            .bytes();
    ArchiveVolume volume = testkit::volumeOf(backup);
    volume.bad = std::move(bad);
    return std::make_shared<const ArchiveImage>(std::move(volume));
}

// The sector holding the first byte of a record's contents.
std::int64_t firstSectorOf(const ArchiveImage& image, const QString& record)
{
    for (const ArchiveRecord& header : ArchiveImage::recordHeaders(image.data())) {
        if (header.name == record)
            return header.payload / ArchiveImage::kSectorSize;
    }
    return -1;
}

class SongSelectionTest : public ::testing::Test {
protected:
    ~SongSelectionTest() override { QThreadPool::globalInstance()->waitForDone(); }

    void select() { testkit::listAndSelect(*model, {project()}, project().id, image); }
    const MusicProject& project() const { return image->projects().front(); }

    testkit::UserFolders folders;
    FakeModel model;
    ImageRef image = backupWithScenes();
};

TEST_F(SongSelectionTest, AReceiverThatEmptiesTheListMidwayDoesNotPullTheSongAway)
{
    // The song's entry is stored in the list; loading keeps its own copies,
    // so a receiver that clears the list on the first change finds nothing
    // dangling (the sanitizer build would report it).
    testkit::internals(*model).library().setChoices({ProjectChoice{image, project()}});
    model->setSelectedProject(project().id);
    QObject::connect(model.model.get(), &TapegroveModel::groupsChanged, model.model.get(),
                     [&] { testkit::internals(*model).library().setChoices({}); });
    model->loadGroups();
    EXPECT_TRUE(model->choices().empty());
    EXPECT_EQ(model->groups(), Grouping::automatic(project()));
    EXPECT_EQ(model->scenes(), SceneReader::read(*image, project()));
    EXPECT_FALSE(model->choice());
}

TEST_F(SongSelectionTest, LoadsGroupsScenesAndLinksOfTheSelectedSong)
{
    testkit::internals(*model).library().setChoices({ProjectChoice{image, project()}});
    model->setFocusedGroup(QStringLiteral("x"));
    model->setInspected(InspectedItem::track(QStringLiteral("1-1")));
    model->setSelectedTracks({QStringLiteral("1-1")});
    model->setSelectedProject(project().id);
    model->loadGroups();
    const GroupList automatic = Grouping::automatic(project());
    EXPECT_EQ(model->groups(), automatic);
    ASSERT_FALSE(automatic.empty());
    EXPECT_EQ(model->expanded().size(), automatic.size());
    EXPECT_FALSE(model->focusedGroup());
    EXPECT_FALSE(model->inspected());
    EXPECT_EQ(model->selectedTracks(), IdSet{"1-1"}); // the window clears marks, not this
    EXPECT_EQ(model->scenes(), SceneReader::read(*image, project()));
    EXPECT_EQ(model->scenes().size(), 3u);
    EXPECT_EQ(model->linkedPairs(), std::set<int>{1});
    EXPECT_FALSE(model->activeScene());
}

TEST_F(SongSelectionTest, AStoredListMissingAVTrackFallsBackToTheAutomaticGrouping)
{
    GroupStore::save({TrackGroup{"G", "Quase", {"1-1", "2-1", "2-2"}, 0, 0, {}, true}}, project());
    select();
    EXPECT_EQ(model->groups(), Grouping::automatic(project()));

    const GroupList everything = {TrackGroup{"G", "Tudo", {"1-1", "2-1", "2-2", "3-1"}, 0, 0, {}, true}};
    GroupStore::save(everything, project());
    select();
    EXPECT_EQ(model->groups(), everything);
    EXPECT_EQ(model->expanded(), IdSet{"G"});
}

TEST_F(SongSelectionTest, TheActiveSceneComesFromTheStoredMixerState)
{
    MixerState fromScene;
    fromScene.scene = 3;
    testkit::internals(*model).mixerWiring().setMixerStates({{project().id, fromScene}});
    select();
    EXPECT_EQ(model->activeScene(), 3);
    EXPECT_EQ(model->activeSceneValue()->index, 3);
    testkit::internals(*model).mixerWiring().setMixerStates({{project().id, MixerState()}});
    select();
    EXPECT_FALSE(model->activeScene());
}

TEST_F(SongSelectionTest, TheMixerIsUnloadedAndTheTabDecidesTheTransport)
{
    select();
    model->mixerSeek(0.001);
    model->prepareMixer(false);
    model.mixer->completePreparation();
    ASSERT_TRUE(model->mixerTransport());
    select();
    EXPECT_FALSE(model.mixer->ready());
    EXPECT_FALSE(model->mixerTransport());
    EXPECT_EQ(model->mixerCue(), 0.0);

    model->setMainTab(TapegroveModel::MainTab::Mixer);
    select();
    EXPECT_TRUE(model->mixerTransport());
    EXPECT_EQ(model.player->mixerPosition(), 0.0);
}

TEST_F(SongSelectionTest, DamageIsKeptForDamagedVTracksOnly)
{
    select();
    EXPECT_TRUE(model->damage().empty());

    // Take 3 plays on 2-2 and 3-1; take 1 on 1-1 stays whole.
    image = backupWithScenes({firstSectorOf(*image, testkit::takeName(3))});
    select();
    const DamageMap& damage = model->damage();
    EXPECT_EQ(damage.size(), 2u);
    for (const AudioTrack& track : project().tracks) {
        const auto kept = damage.find(track.id());
        EXPECT_EQ(kept == damage.end() ? std::vector<DamageRange>{} : kept->second, image->damage(project(), track))
            << track.id().toStdString();
    }
    ASSERT_EQ(damage.count(QStringLiteral("3-1")), 1u);
    EXPECT_EQ(damage.at(QStringLiteral("3-1")).front().first, 0);
}

TEST_F(SongSelectionTest, WithoutASelectionOnlyTheGroupsAreEmptied)
{
    select();
    const SceneList scenes = model->scenes();
    model->setSelectedProject(std::nullopt);
    model->loadGroups();
    EXPECT_TRUE(model->groups().empty());
    EXPECT_EQ(model->scenes(), scenes);
}

} // namespace
} // namespace tapegrove

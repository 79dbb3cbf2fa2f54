#include "model/tapegrove_model.h"

#include "model/group_store.h"
#include "model/grouping.h"
#include "testing/fake_services.h"
#include "testing/model_internals.h"
#include "testing/model_songs.h"
#include "testing/user_folders.h"

#include <QThreadPool>

#include <gtest/gtest.h>

namespace tapegrove {
namespace {

using testkit::event;
using testkit::FakeModel;
using testkit::vtrack;

const QString kSong = QStringLiteral("s-0");

AudioTrack lasting(int track, int number, std::int64_t samples)
{
    return vtrack(track, number, {event(0, samples, 0, QStringLiteral("TAKE%1").arg(track * 16 + number))});
}

TrackGroup handGroup(const QString& id, const QStringList& members, std::int64_t color = 0)
{
    TrackGroup group;
    group.id = id;
    group.trackIDs = members;
    group.colorIndex = color;
    return group;
}

QStringList groupIDs(const GroupList& groups)
{
    QStringList ids;
    for (const TrackGroup& group : groups)
        ids.append(group.id);
    return ids;
}

QStringList trackIDs(const std::vector<AudioTrack>& tracks)
{
    QStringList ids;
    for (const AudioTrack& track : tracks)
        ids.append(track.id());
    return ids;
}

class GroupEditingTest : public ::testing::Test {
protected:
    GroupEditingTest()
    {
        // Rate 44100: 1-1, 2-1 and 3-2 hold a second or more; 1-2 one sample less.
        project = testkit::song(kSong, {lasting(1, 1, 44100), lasting(1, 2, 44099), lasting(2, 1, 90000),
                                        lasting(3, 2, 44100), lasting(4, 1, 50000)});
        testkit::listAndSelect(*model, {project}, kSong);
        testkit::internals(*model).selectedSong().setGroups({handGroup(QStringLiteral("A"), {"2-1", "1-1", "9-9"}, 0),
                                                             handGroup(QStringLiteral("B"), {"1-2"}, 1),
                                                             handGroup(QStringLiteral("C"), {"3-2", "4-1"}, 4)});
        testkit::internals(*model).sessions().setSessionDirty(false);
    }
    ~GroupEditingTest() override { QThreadPool::globalInstance()->waitForDone(); }

    std::optional<GroupStore::Groups> stored() const
    {
        const auto all = GroupStore::loadAll();
        const auto found = all.find(kSong);
        return found == all.end() ? std::nullopt : std::optional<GroupStore::Groups>(found->second);
    }
    const TrackGroup& at(std::size_t i) const { return model->groups().at(i); }

    testkit::UserFolders folders;
    FakeModel model;
    MusicProject project;
};

TEST_F(GroupEditingTest, LookupsFollowTheGroupsOrderAndSkipUnknownIDs)
{
    EXPECT_EQ(model->track(QStringLiteral("3-2"))->track, 3);
    EXPECT_FALSE(model->track(QStringLiteral("9-9")));
    EXPECT_EQ(model->group(QStringLiteral("4-1"))->id, QStringLiteral("C"));
    EXPECT_FALSE(model->group(QStringLiteral("5-5")));
    EXPECT_EQ(trackIDs(model->tracks(at(0))), (QStringList{"2-1", "1-1"}));
}

TEST_F(GroupEditingTest, TinyVTracksAreHiddenBelowOneSecond)
{
    EXPECT_FALSE(TapegroveModel::isTiny(project.tracks[0], 44100));
    EXPECT_TRUE(TapegroveModel::isTiny(project.tracks[1], 44100));
    // Events add up: two halves make a second.
    EXPECT_FALSE(TapegroveModel::isTiny(vtrack(5, 1, {event(0, 22050, 0, "T"), event(30000, 52050, 0, "T")}), 44100));

    EXPECT_EQ(model->hiddenCount(), 1);
    EXPECT_TRUE(model->visibleTracks(at(1)).empty());
    EXPECT_EQ(groupIDs(model->visibleGroups()), (QStringList{"A", "C"}));
    model->setSelectedTracks({QStringLiteral("1-2")});
    EXPECT_EQ(model->selection(at(1)), TapegroveModel::SelectionState::None);

    model->setHideTiny(false);
    EXPECT_EQ(model->hiddenCount(), 0);
    EXPECT_EQ(groupIDs(model->visibleGroups()), (QStringList{"A", "B", "C"}));
    EXPECT_EQ(model->selection(at(1)), TapegroveModel::SelectionState::All);
}

TEST_F(GroupEditingTest, MarkingWorksOnVisibleTracks)
{
    using State = TapegroveModel::SelectionState;
    EXPECT_EQ(model->selection(at(0)), State::None);
    model->setSelectedTracks({QStringLiteral("1-1")});
    EXPECT_EQ(model->selection(at(0)), State::Some);
    model->toggleSelection(at(0));
    EXPECT_EQ(model->selection(at(0)), State::All);
    model->toggleSelection(at(0));
    EXPECT_EQ(model->selectedTracks(), IdSet{});

    model->setSelectedTracks({QStringLiteral("1-2"), QStringLiteral("4-1")});
    model->selectAllVisible();
    EXPECT_EQ(model->selectedTracks(), (IdSet{"1-1", "2-1", "3-2", "4-1"})); // the hidden mark is dropped
}

TEST_F(GroupEditingTest, SceneContentSplitsPresentAndMissing)
{
    MixScene scene;
    scene.index = 2;
    scene.vtracks.fill(1);
    scene.vtracks[1] = 3; // track 2 has only V-Track 1
    scene.vtracks[2] = 2;
    const SceneContent content = model->content(scene);
    EXPECT_EQ(trackIDs(content.present), (QStringList{"1-1", "3-2", "4-1"}));
    EXPECT_EQ(content.missing, (std::vector<std::pair<int, int>>{{2, 3}})); // tracks without audio in neither
    model->selectTracks(scene);
    EXPECT_EQ(model->selectedTracks(), (IdSet{"1-1", "3-2", "4-1"}));
}

TEST_F(GroupEditingTest, MovingToAnotherGroupSortsItAndKeepsMarks)
{
    model->setSelectedTracks({QStringLiteral("3-2")});
    model->move(QStringLiteral("3-2"), QStringLiteral("A"));
    EXPECT_EQ(at(0).trackIDs, (QStringList{"9-9", "1-1", "2-1", "3-2"})); // unknown ids sort first
    EXPECT_TRUE(at(0).edited);
    EXPECT_TRUE(at(2).edited);
    EXPECT_EQ(model->selectedTracks(), IdSet{"3-2"});
    EXPECT_TRUE(model->sessionDirty());
    EXPECT_EQ(stored(), model->groups());
}

TEST_F(GroupEditingTest, MovingTheOnlyMemberOutReplacesItsGroup)
{
    for (const OptionalText& target : {OptionalText(), OptionalText(QStringLiteral("no-such-group"))}) {
        const QString before = at(1).id;
        model->move(QStringLiteral("1-2"), target);
        ASSERT_EQ(model->groups().size(), 3u);
        EXPECT_NE(at(1).id, before);
        EXPECT_EQ(at(1).id, at(1).id.toUpper());
        EXPECT_EQ(at(1).name, QString());
        EXPECT_EQ(at(1).trackIDs, QStringList{"1-2"});
        EXPECT_EQ(at(1).colorIndex, 5);
        EXPECT_TRUE(at(1).edited);
        EXPECT_EQ(stored(), model->groups());
        // The next round sees the new group's colour.
        testkit::internals(*model).selectedSong().setGroups({at(0), handGroup(QStringLiteral("B"), {"1-2"}, 1), at(2)});
    }
}

TEST_F(GroupEditingTest, MovingIntoItsOwnGroupOnlyMarksTheSession)
{
    const GroupList before = model->groups();
    model->move(QStringLiteral("1-1"), QStringLiteral("A"));
    model->move(QStringLiteral("5-5"), std::nullopt);
    EXPECT_EQ(model->groups(), before);
    EXPECT_TRUE(model->sessionDirty());
    EXPECT_FALSE(stored());
}

TEST_F(GroupEditingTest, SplitAllGivesLaterMembersGroupsInReverseOrder)
{
    testkit::internals(*model).selectedSong().setGroups(
        {handGroup(QStringLiteral("A"), {"1-1", "1-2", "2-1", "3-2"}, 3), handGroup(QStringLiteral("C"), {"4-1"}, 1)});
    model->splitAll(QStringLiteral("A"));
    ASSERT_EQ(model->groups().size(), 5u);
    EXPECT_EQ(at(0).trackIDs, QStringList{"1-1"});
    EXPECT_EQ(at(1).trackIDs, QStringList{"3-2"});
    EXPECT_EQ(at(2).trackIDs, QStringList{"2-1"});
    EXPECT_EQ(at(3).trackIDs, QStringList{"1-2"});
    EXPECT_EQ(at(4).id, QStringLiteral("C"));
    EXPECT_EQ((std::vector<std::int64_t>{at(1).colorIndex, at(2).colorIndex, at(3).colorIndex}),
              (std::vector<std::int64_t>{6, 5, 4}));
    EXPECT_EQ(stored(), model->groups());
}

TEST_F(GroupEditingTest, MergeJoinsIntoTheTargetWithoutMarkingTheSession)
{
    GroupList groups = model->groups();
    groups[2].simultaneousPasses = 2;
    groups[2].copiedTrackIDs = {QStringLiteral("4-1")};
    groups[0].simultaneousPasses = 1;
    groups[0].name = QStringLiteral("Base");
    testkit::internals(*model).selectedSong().setGroups(groups);

    const GroupList before = model->groups();
    model->merge(QStringLiteral("A"), QStringLiteral("A"));
    model->merge(QStringLiteral("A"), QStringLiteral("nada"));
    EXPECT_EQ(model->groups(), before);
    EXPECT_FALSE(stored());

    model->merge(QStringLiteral("C"), QStringLiteral("A"));
    ASSERT_EQ(groupIDs(model->groups()), (QStringList{"A", "B"}));
    EXPECT_EQ(at(0).trackIDs, (QStringList{"9-9", "1-1", "2-1", "3-2", "4-1"}));
    EXPECT_EQ(at(0).simultaneousPasses, 3);
    EXPECT_EQ(at(0).copiedTrackIDs, QStringList{"4-1"});
    EXPECT_EQ(at(0).name, QStringLiteral("Base"));
    EXPECT_EQ(at(0).colorIndex, 0);
    EXPECT_FALSE(model->sessionDirty());
    EXPECT_EQ(stored(), model->groups());
}

TEST_F(GroupEditingTest, RenameStoresTheNameAsTyped)
{
    model->rename(QStringLiteral("A"), QString());
    EXPECT_TRUE(model->sessionDirty());
    EXPECT_FALSE(stored()); // the name was already ""

    model->rename(QStringLiteral("A"), QStringLiteral("  Bateria "));
    EXPECT_EQ(at(0).name, QStringLiteral("  Bateria "));
    EXPECT_TRUE(at(0).edited);
    EXPECT_EQ(stored(), model->groups());
}

TEST_F(GroupEditingTest, ResetGoesBackToTheAutomaticGroupingCollapsed)
{
    model->rename(QStringLiteral("A"), QStringLiteral("Bateria"));
    testkit::internals(*model).sessions().setSessionDirty(false);
    model->resetGroups();
    EXPECT_EQ(model->groups(), Grouping::automatic(project));
    EXPECT_TRUE(model->expanded().empty());
    EXPECT_FALSE(stored());
    EXPECT_FALSE(model->sessionDirty());
    EXPECT_TRUE(model->log().endsWith(QStringLiteral("Agrupamento automático restaurado em SONG s-0.\n")));
}

TEST_F(GroupEditingTest, WithoutASelectedSongNothingIsFoundOrStored)
{
    model->setSelectedProject(std::nullopt);
    model->loadGroups();
    model->setSelectedTracks({QStringLiteral("1-1")});
    EXPECT_FALSE(model->track(QStringLiteral("1-1")));
    EXPECT_TRUE(model->tracks(handGroup(QStringLiteral("X"), {"1-1"})).empty());
    EXPECT_TRUE(model->visibleGroups().empty());
    EXPECT_EQ(model->hiddenCount(), 0);
    MixScene scene;
    EXPECT_TRUE(model->content(scene).present.empty());
    model->selectAllVisible();
    EXPECT_TRUE(model->selectedTracks().empty());

    // Groups set by hand (as no caller does) are edited but never stored.
    testkit::internals(*model).selectedSong().setGroups({handGroup(QStringLiteral("A"), {"1-1", "2-1"})});
    model->splitAll(QStringLiteral("A"));
    EXPECT_EQ(model->groups().size(), 2u);
    model->resetGroups();
    EXPECT_EQ(model->groups().size(), 2u);
    EXPECT_FALSE(stored());
}

} // namespace
} // namespace tapegrove

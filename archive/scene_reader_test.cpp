#include "archive/scene_reader.h"

#include "archive/archive_image.h"
#include "testing/backup_builder.h"
#include "testing/qt_printers.h"
#include "testing/record_builders.h"

#include <gtest/gtest.h>

namespace tapegrove {
namespace {

using testkit::BackupBuilder;
using testkit::EventListRecord;
using testkit::MixerRecord;
using testkit::SongRecord;
using testkit::volumeOf;

// One song whose metadata range holds the given MIXER payloads, in order.
ArchiveImage songWithMixers(const std::vector<QByteArray>& mixers)
{
    BackupBuilder b;
    b.record("SONG", SongRecord{"MIX"}.bytes()).record("EVENTLST", EventListRecord{}.bytes());
    for (const QByteArray& mixer : mixers)
        b.record("MIXER", mixer);
    return ArchiveImage(volumeOf(b.bytes()));
}

std::array<int, 16> allOn(int vtrack)
{
    std::array<int, 16> vtracks;
    vtracks.fill(vtrack);
    return vtracks;
}

TEST(SceneReader, StoredScenesAndLinkedPairs)
{
    MixerRecord mixer;
    for (int t = 0; t < 16; ++t) {
        mixer.current[t] = static_cast<std::uint8_t>(15 - t);
        mixer.scenes[0][t] = 2;
        mixer.scenes[3][t] = static_cast<std::uint8_t>(t);
        mixer.scenes[5][t] = 5;
    }
    mixer.stored = {1, 0, 2, 1, 0, 1, 0, 0};
    mixer.scenes[5][9] = 16; // scene 6 is stored but holds an impossible V-Track
    mixer.lastScene = 3;
    mixer.links = {1, 1, 0, 1, 1, 0, 0, 0, 0, 0, 0, 0, 1, 1, 0, 1};

    const ArchiveImage image = songWithMixers({mixer.bytes()});
    const MusicProject& song = image.projects()[0];
    const std::vector<MixScene> scenes = SceneReader::read(image, song);
    std::array<int, 16> current{};
    std::array<int, 16> rising{};
    for (int t = 0; t < 16; ++t) {
        current[t] = 16 - t;
        rising[t] = t + 1;
    }
    const std::vector<MixScene> expected = {
        {0, current, false},
        {1, allOn(3), false},
        {4, rising, true},
    };
    EXPECT_EQ(scenes, expected);
    // Channels 4 and 5 are linked, but pairs start at odd channels; 16 has no partner set.
    EXPECT_EQ(SceneReader::linkedPairs(image, song), (std::set<int>{1, 13}));
}

TEST(SceneReader, BlocksAndFlagsOutOfRange)
{
    MixerRecord badCurrent;
    badCurrent.current[15] = 16;
    badCurrent.stored[1] = 1;
    badCurrent.scenes[1].fill(15);
    badCurrent.lastScene = 0; // scene 1 is not stored: no scene is the last used
    const ArchiveImage image = songWithMixers({badCurrent.bytes()});
    EXPECT_EQ(SceneReader::read(image, image.projects()[0]), (std::vector<MixScene>{{2, allOn(16), false}}));

    MixerRecord unstoredLast;
    unstoredLast.lastScene = 3;
    unstoredLast.stored[0] = 1;
    const ArchiveImage second = songWithMixers({unstoredLast.bytes()});
    EXPECT_EQ(SceneReader::read(second, second.projects()[0]),
              (std::vector<MixScene>{{0, allOn(1), false}, {1, allOn(1), false}}));
}

TEST(SceneReader, TheLastMixerRecordCounts)
{
    MixerRecord earlier;
    earlier.links[0] = earlier.links[1] = 1;
    MixerRecord later;
    later.current.fill(7);
    const ArchiveImage image = songWithMixers({earlier.bytes(), later.bytes()});
    EXPECT_EQ(SceneReader::read(image, image.projects()[0]), (std::vector<MixScene>{{0, allOn(8), false}}));
    EXPECT_TRUE(SceneReader::linkedPairs(image, image.projects()[0]).empty());

    // A later record of the wrong size is not passed over for an earlier one.
    const ArchiveImage wrongLater = songWithMixers({earlier.bytes(), later.bytes().left(100)});
    EXPECT_TRUE(SceneReader::read(wrongLater, wrongLater.projects()[0]).empty());
}

TEST(SceneReader, NoUsableRecordGivesNothing)
{
    MixerRecord linked;
    linked.links[0] = linked.links[1] = 1;
    const QByteArray full = linked.bytes();
    struct Case {
        const char* what;
        std::vector<QByteArray> mixers;
    };
    const Case cases[] = {
        {"no MIXER record", {}},
        {"one byte short", {full.left(SceneReader::mixerSize - 1)}},
        {"one byte long", {full + '\0'}},
    };
    for (const Case& c : cases) {
        const ArchiveImage image = songWithMixers(c.mixers);
        EXPECT_TRUE(SceneReader::read(image, image.projects()[0]).empty()) << c.what;
        EXPECT_TRUE(SceneReader::linkedPairs(image, image.projects()[0]).empty()) << c.what;
    }

    // A record the image cuts short, and one whose offsets are hostile.
    const ArchiveImage image = songWithMixers({full});
    MusicProject song = image.projects()[0];
    for (const ArchiveRecord& hostile : {ArchiveRecord{"MIXER", 0, image.data().size() - 100, SceneReader::mixerSize},
                                         ArchiveRecord{"MIXER", 0, INT64_MAX - 5, SceneReader::mixerSize},
                                         ArchiveRecord{"MIXER", 0, -1, SceneReader::mixerSize}}) {
        song.metadata.records = {hostile};
        EXPECT_TRUE(SceneReader::read(image, song).empty()) << hostile.payload;
        EXPECT_TRUE(SceneReader::linkedPairs(image, song).empty()) << hostile.payload;
    }
}

TEST(MixScene, TitleAndTrackIds)
{
    EXPECT_EQ((MixScene{0, allOn(1), false}.title()), QStringLiteral("Mix ao salvar"));
    EXPECT_EQ((MixScene{3, allOn(1), true}.title()), QStringLiteral("Cena 3"));
    std::array<int, 16> vtracks = allOn(1);
    vtracks[0] = 3;
    vtracks[15] = 16;
    const QStringList ids = MixScene{5, vtracks, false}.trackIDs();
    ASSERT_EQ(ids.size(), 16);
    EXPECT_EQ(ids.first(), QStringLiteral("1-3"));
    EXPECT_EQ(ids.at(1), QStringLiteral("2-1"));
    EXPECT_EQ(ids.last(), QStringLiteral("16-16"));
    EXPECT_EQ(MixScene{}.id(), 0);
}

} // namespace
} // namespace tapegrove

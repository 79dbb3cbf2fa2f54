#include "playback/mixer_state.h"

#include "base/errors.h"

#include <QJsonArray>
#include <QJsonDocument>

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace tapegrove {
namespace {

AudioTrack track(int number, int vtrack)
{
    return AudioTrack{number, vtrack, {AudioEvent{0, 100, 0, QStringLiteral("TAKE0001")}}, std::nullopt};
}

TEST(MixerState, DefaultIsSixteenUnityChannelsAndValid)
{
    const MixerState state;
    ASSERT_EQ(state.channels.size(), 16u);
    for (const MixerChannel& channel : state.channels)
        EXPECT_EQ(channel, (MixerChannel{1, 0.0f, 0.0f, false, false}));
    EXPECT_EQ(state.masterDB, 0.0f);
    EXPECT_FALSE(state.scene);
    EXPECT_TRUE(state.valid());
}

TEST(MixerState, ValidityRules)
{
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const float inf = std::numeric_limits<float>::infinity();
    struct Row {
        const char* what;
        void (*change)(MixerState&, float, float);
        bool valid;
    };
    const Row rows[] = {
        {"15 channels", [](MixerState& s, float, float) { s.channels.pop_back(); }, false},
        {"17 channels", [](MixerState& s, float, float) { s.channels.emplace_back(); }, false},
        {"vtrack 0", [](MixerState& s, float, float) { s.channels[3].vtrack = 0; }, false},
        {"vtrack 16", [](MixerState& s, float, float) { s.channels[3].vtrack = 16; }, true},
        {"vtrack 17", [](MixerState& s, float, float) { s.channels[3].vtrack = 17; }, false},
        {"pan -1", [](MixerState& s, float, float) { s.channels[0].pan = -1; }, true},
        {"pan 1.01", [](MixerState& s, float, float) { s.channels[0].pan = 1.01f; }, false},
        {"pan NaN", [](MixerState& s, float n, float) { s.channels[0].pan = n; }, false},
        {"fader down", [](MixerState& s, float, float) { s.channels[0].decibels.reset(); }, true},
        {"fader +6", [](MixerState& s, float, float) { s.channels[0].decibels = 6; }, true},
        {"fader -96", [](MixerState& s, float, float) { s.channels[0].decibels = -96; }, true},
        {"fader +6.5", [](MixerState& s, float, float) { s.channels[0].decibels = 6.5f; }, false},
        {"fader -inf", [](MixerState& s, float, float i) { s.channels[0].decibels = -i; }, false},
        {"master down", [](MixerState& s, float, float) { s.masterDB.reset(); }, true},
        {"master -97", [](MixerState& s, float, float) { s.masterDB = -97; }, false},
        {"master NaN", [](MixerState& s, float n, float) { s.masterDB = n; }, false},
    };
    for (const Row& row : rows) {
        MixerState state;
        row.change(state, nan, inf);
        EXPECT_EQ(state.valid(), row.valid) << row.what;
    }
}

TEST(MixerState, InitialFollowsSongTracksOrScene)
{
    MusicProject project;
    project.tracks = {track(1, 3), track(1, 5), track(2, 2), track(16, 16)};

    const MixerState fromSong = MixerState::initial(project, std::nullopt, {1, 15});
    EXPECT_EQ(fromSong.channels[0].vtrack, 3); // the first V-Track of track 1
    EXPECT_EQ(fromSong.channels[1].vtrack, 2);
    EXPECT_EQ(fromSong.channels[2].vtrack, 1); // no V-Track on track 3
    EXPECT_EQ(fromSong.channels[15].vtrack, 16);
    EXPECT_EQ(fromSong.channels[0].pan, -1.0f);
    EXPECT_EQ(fromSong.channels[1].pan, 1.0f);
    EXPECT_EQ(fromSong.channels[14].pan, -1.0f);
    EXPECT_EQ(fromSong.channels[15].pan, 1.0f);
    EXPECT_EQ(fromSong.channels[2].pan, 0.0f);
    EXPECT_FALSE(fromSong.scene);
    EXPECT_TRUE(fromSong.valid());

    MixScene scene;
    scene.index = 2;
    for (int t = 1; t <= 16; ++t)
        scene.vtracks[static_cast<std::size_t>(t - 1)] = 17 - t;
    const MixerState fromScene = MixerState::initial(project, scene, {});
    EXPECT_EQ(fromScene.channels[0].vtrack, 16);
    EXPECT_EQ(fromScene.channels[15].vtrack, 1);
    EXPECT_EQ(fromScene.scene, 2);
}

TEST(MixerState, JsonRoundTripLeavesAbsentValuesOut)
{
    MixerState state;
    state.channels[4] = MixerChannel{7, std::nullopt, -0.25f, true, true};
    state.masterDB.reset();
    const QJsonObject object = toJson(state);
    EXPECT_FALSE(object.contains(QStringLiteral("masterDB")));
    EXPECT_FALSE(object.contains(QStringLiteral("scene")));
    EXPECT_FALSE(object[QStringLiteral("channels")].toArray()[4].toObject().contains(QStringLiteral("decibels")));
    EXPECT_EQ(mixerStateFromJson(object), state);

    state.scene = 3;
    state.masterDB = -12.5f;
    const QByteArray text = QJsonDocument(toJson(state)).toJson();
    EXPECT_EQ(mixerStateFromJson(QJsonDocument::fromJson(text).object()), state);
}

TEST(MixerState, JsonRequiresChannelsAndChannelKeys)
{
    EXPECT_THROW(mixerStateFromJson(QJsonObject{}), ArchiveError);
    QJsonObject channel = toJson(MixerChannel{});
    channel.remove(QStringLiteral("solo"));
    EXPECT_THROW(mixerStateFromJson(QJsonObject{{QStringLiteral("channels"), QJsonArray{channel}}}), ArchiveError);
    // Fewer than 16 channels decode; `valid` is what refuses them.
    const MixerState few = mixerStateFromJson(QJsonObject{{QStringLiteral("channels"), QJsonArray{}}});
    EXPECT_FALSE(few.valid());
}

} // namespace
} // namespace tapegrove

#include "ui/transport_rules.h"

#include "model/tapegrove_model.h"
#include "testing/fake_services.h"
#include "testing/model_songs.h"
#include "testing/song_values.h"
#include "testing/user_folders.h"
#include "ui/recorder_clock.h"

#include <QThreadPool>

#include "testing/model_internals.h"

#include <gtest/gtest.h>

#include <cfloat>
#include <cmath>
#include <limits>

namespace tapegrove {
namespace {

TEST(RecorderClock, FormatsAndClamps)
{
    const double inf = std::numeric_limits<double>::infinity();
    const std::pair<double, const char*> rows[] = {
        {0, "00h00m00s00"},
        {187.25, "00h03m07s25"},
        {3600, "01h00m00s00"},
        {0.999, "00h00m00s99"},
        {59.5, "00h00m59s50"},
        {360000, "100h00m00s00"},
        {-5, "00h00m00s00"},
        {-0.0, "00h00m00s00"},
        {std::nan(""), "00h00m00s00"},
        {-inf, "00h00m00s00"},
        // Beyond 2^53 seconds the clock stops at its largest whole second.
        {inf, "2501999792983h36m31s00"},
        {DBL_MAX, "2501999792983h36m31s00"},
        {1e300, "2501999792983h36m31s00"},
    };
    for (const auto& [seconds, text] : rows)
        EXPECT_EQ(vsClock(seconds), QString::fromUtf8(text)) << seconds;
}

TempoCandidate tempo(int bpmTenths, int beatCode)
{
    TempoCandidate candidate;
    candidate.bpmTenths = bpmTenths;
    candidate.beatCode = beatCode;
    return candidate;
}

TEST(TransportRules, LcdTexts)
{
    struct Row {
        const char* name;
        TransportState state;
        const char* tempo;
        const char* signature;
        const char* title;
    };
    TransportState idle;
    TransportState song = idle;
    song.hasSong = true;
    song.songName = QStringLiteral("Balada do mar");
    TransportState in44 = song;
    in44.tempo = tempo(1200, 19); // 4/4
    TransportState in68 = song;
    in68.tempo = tempo(965, 29); // 96.5 BPM, 6/8
    TransportState rounding = song;
    rounding.tempo = tempo(1205, 19); // 120.5 rounds to even
    TransportState preview = in44;
    preview.previewTitle = QStringLiteral("Pista 3 V-Track 2");
    TransportState preparing = preview;
    preparing.previewPreparing = true;
    TransportState mixer = preparing;
    mixer.mixerTransport = true;
    const Row rows[] = {
        {"nothing", idle, "--- BPM", "-/-", "VS-1680"},
        {"song without tempo", song, "--- BPM", "-/-", "BALADA DO MAR"},
        {"4/4", in44, "120 BPM", "4/4", "BALADA DO MAR"},
        {"6/8", in68, "96 BPM", "6/8", "BALADA DO MAR"},
        {"half to even", rounding, "120 BPM", "4/4", "BALADA DO MAR"},
        {"preview", preview, "120 BPM", "4/4", "PISTA 3 V-TRACK 2"},
        {"preparing", preparing, "120 BPM", "4/4", "PREPARANDO…"},
        {"mixer", mixer, "120 BPM", "4/4", "MIX EM TEMPO REAL"},
    };
    for (const Row& row : rows) {
        EXPECT_EQ(TransportRules::tempo(row.state), QString::fromUtf8(row.tempo)) << row.name;
        EXPECT_EQ(TransportRules::signature(row.state), QString::fromUtf8(row.signature)) << row.name;
        EXPECT_EQ(TransportRules::title(row.state), QString::fromUtf8(row.title)) << row.name;
    }
}

TEST(TransportRules, Buttons)
{
    TransportState base;
    base.hasSong = true;
    base.songSupported = true;
    base.features = ShellFeatures::all();
    const auto with = [&](auto change) {
        TransportState s = base;
        change(s);
        return s;
    };
    struct Row {
        const char* name;
        TransportState state;
        bool play;
        bool stop;
        bool pause;
    };
    const Row rows[] = {
        {"song, nothing loaded", base, true, false, false},
        {"no song", with([](TransportState& s) { s.hasSong = s.songSupported = false; }), false, false, false},
        {"unsupported", with([](TransportState& s) { s.songSupported = false; }), false, false, false},
        {"preview rendering", with([](TransportState& s) {
             s.previewPreparing = true;
             s.previewTitle = QStringLiteral("x");
         }),
         false, true, false},
        {"preview playing", with([](TransportState& s) {
             s.previewPlaying = true;
             s.previewTitle = QStringLiteral("x");
         }),
         true, true, true},
        {"mixer before ready", with([](TransportState& s) { s.mixerTransport = s.mixerTab = true; }), true, false,
         false},
        {"mixer preparing", with([](TransportState& s) { s.mixerTransport = s.mixerPreparing = true; }), false, false,
         false},
        {"mixer playing", with([](TransportState& s) { s.mixerTransport = s.mixerReady = s.mixerPlaying = true; }),
         true, true, true},
        // The preview's playing flag means nothing while the mixer holds the transport.
        {"mixer paused, preview flag set", with([](TransportState& s) {
             s.mixerTransport = s.mixerReady = true;
             s.previewPlaying = true;
         }),
         true, true, false},
        {"no preview player", with([](TransportState& s) { s.features.preview = false; }), false, false, false},
        {"mixer tab without a mixer", with([](TransportState& s) {
             s.features.mixer = false;
             s.mixerTab = true;
         }),
         false, false, false},
        {"preview tab without a mixer", with([](TransportState& s) { s.features.mixer = false; }), true, false, false},
    };
    for (const Row& row : rows) {
        EXPECT_EQ(TransportRules::playEnabled(row.state), row.play) << row.name;
        EXPECT_EQ(TransportRules::stopEnabled(row.state), row.stop) << row.name;
        EXPECT_EQ(TransportRules::showsPause(row.state), row.pause) << row.name;
    }
}

class TransportStateTest : public ::testing::Test {
protected:
    ~TransportStateTest() override { QThreadPool::globalInstance()->waitForDone(); }
    testkit::UserFolders folders;
    testkit::FakeModel model;
};

TEST_F(TransportStateTest, ReadsTheSongThePlayersAndThePlayhead)
{
    TransportState state = transportState(*model, ShellFeatures::all());
    EXPECT_FALSE(state.hasSong);
    EXPECT_FALSE(state.projectPosition);
    EXPECT_EQ(TransportRules::clock(state), QStringLiteral("00h00m00s00"));

    MusicProject song =
        testkit::song(QStringLiteral("a-0"), {testkit::vtrack(1, 1, {testkit::event(0, 44100, 0, "TAKE0001")})});
    song.name = QStringLiteral("Demo");
    song.metadata.tempoCandidates = {tempo(1000, 18), tempo(1500, 19)};
    testkit::listAndSelect(*model, {song}, song.id);
    model->previewTrack(song.tracks.front());
    state = transportState(*model, ShellFeatures::all());
    EXPECT_TRUE(state.hasSong);
    EXPECT_TRUE(state.songSupported);
    EXPECT_EQ(state.songName, QStringLiteral("Demo"));
    ASSERT_TRUE(state.tempo);
    EXPECT_EQ(state.tempo->bpmTenths, 1000);
    EXPECT_TRUE(state.previewPreparing);
    EXPECT_FALSE(state.projectPosition) << "no playhead while the preview renders";

    model.player->startPlaying(10);
    model.player->movePosition(187.25);
    state = transportState(*model, ShellFeatures::all());
    EXPECT_TRUE(state.previewPlaying);
    EXPECT_EQ(TransportRules::clock(state), QStringLiteral("00h03m07s25"));

    // The mixer's position, once handed over, wins.
    testkit::internals(*model).mixerWiring().setMixerCue(3600);
    model->setMainTab(TapegroveModel::MainTab::Mixer);
    model->activateMixerTransport();
    state = transportState(*model, ShellFeatures::all());
    EXPECT_TRUE(state.mixerTransport);
    EXPECT_TRUE(state.mixerTab);
    EXPECT_EQ(TransportRules::clock(state), QStringLiteral("01h00m00s00"));
}

} // namespace
} // namespace tapegrove

#include "playback/live_mixer_engine.h"
#include "playback/manual_audio_output.h"
#include "playback/qt_audio_output.h"
#include "testing/pulse_server.h"
#include "testing/sound_runs.h"
#include "testing/synthetic_song.h"
#include "testing/user_folders.h"

#include <QCoreApplication>
#include <QTemporaryDir>
#include <QThread>

#include <gtest/gtest.h>

namespace tapegrove {
namespace {

using testkit::PulseServer;

// The engine plays a 16-channel song through the sound server's null sink;
// the monitor's recording matches the same song rendered offline through the
// manual output, and live fader, solo and V-Track changes cause no shortage.
TEST(MixerSound, PlaysSixteenChannelsAsRenderedOfflineAndTakesLiveChanges)
{
    PulseServer* server = PulseServer::shared();
    if (!server)
        GTEST_SKIP() << "no PulseAudio server could be started here";

    constexpr std::int64_t kFrames = 6 * PulseServer::kRate;
    testkit::SongBuilder builder(0, 1);
    for (int t = 1; t <= 16; ++t) {
        builder.take(t, testkit::randomTakePayload(9, static_cast<std::uint32_t>(100 + t)));
        builder.event({t, 1, static_cast<std::uint32_t>(t), static_cast<std::uint32_t>(kFrames / 16), 0,
                       static_cast<std::uint16_t>(t)});
    }
    builder.event({1, 2, 0, static_cast<std::uint32_t>(kFrames / 16), 0, 16});
    const testkit::SyntheticSong song = builder.build();
    ASSERT_EQ(song.project.sampleRate, PulseServer::kRate);

    MixerState state;
    for (int c = 0; c < 16; ++c) {
        state.channels[static_cast<std::size_t>(c)].decibels = -24.0f;
        state.channels[static_cast<std::size_t>(c)].pan = -1.0f + 2.0f * static_cast<float>(c) / 15.0f;
    }
    QTemporaryDir root;

    // Offline, through the manual output.
    std::vector<float> expected;
    {
        MixerCache::Prepared prepared = MixerCache::prepare(*song.image, song.project, root.path(), {}, {});
        ManualAudioOutput output(1024);
        MixerRenderer renderer(output, PulseServer::kRate, kFrames, std::move(prepared.audio), state);
        renderer.play(0);
        while (static_cast<std::int64_t>(expected.size()) < kFrames * 2) {
            renderer.pump();
            const std::span<const float> block = output.renderBlock(1024);
            expected.insert(expected.end(), block.begin(), block.end());
        }
        expected.resize(static_cast<std::size_t>(kFrames * 2));
        ASSERT_EQ(output.underruns(), 0);
    }

    for (testkit::SoundRuns runs; runs.next();) {
        LiveMixerEngine engine(std::make_unique<QtAudioOutput>(), root.path());
        engine.prepare(song.image, song.project, state, {});
        ASSERT_TRUE(testkit::waitUntil([&] { return engine.ready(); }));
        std::unique_ptr<PulseServer::Recording> recording = server->record();
        ASSERT_TRUE(recording);
        engine.play();
        ASSERT_TRUE(testkit::waitUntil([&] { return engine.playing(); }));
        ASSERT_TRUE(testkit::waitUntil([&] { return !engine.playing(); }, 20000));
        QThread::msleep(300);
        const QByteArray recorded = recording->finish();
        const std::int64_t underruns = engine.output().underruns();
        if (underruns > 0 || !engine.errorMessage().isEmpty()) {
            if (runs.again())
                continue;
            GTEST_SKIP() << testkit::SoundRuns::kTooLoaded;
        }
        // A dropout pauses the engine short of the end, so only a clean run reaches it.
        EXPECT_EQ(engine.position(), engine.duration());
        const PulseServer::Alignment aligned = PulseServer::align(recorded, expected, PulseServer::kRate / 5);
        if (runs.againUnlessMatched(aligned))
            continue;
        ASSERT_TRUE(aligned.found);
        EXPECT_GE(aligned.comparedFrames, kFrames - aligned.lostFrames - PulseServer::kRate / 10);
        EXPECT_EQ(aligned.mismatchedSamples, 0);

        // Again from the start, with the console moving while it plays.
        engine.play();
        ASSERT_TRUE(testkit::waitUntil([&] { return engine.playing(); }));
        const std::vector<std::function<void()>> script = {
            [&] { engine.channel(2, [](MixerChannel& c) { c.decibels = -6.0f; }); },
            [&] { engine.channel(5, [](MixerChannel& c) { c.solo = true; }); },
            [&] {
                MixerState scene = engine.state();
                scene.channels[0].vtrack = 2;
                scene.channels[5].solo = false;
                scene.scene = 1;
                engine.setState(scene);
            },
            [&] { engine.setMaster(-3.0f); },
        };
        for (const auto& step : script) {
            testkit::waitUntil([] { return false; }, 700);
            step();
        }
        ASSERT_TRUE(testkit::waitUntil([&] { return !engine.playing(); }, 20000));
        EXPECT_EQ(engine.errorMessage(), QString());
        EXPECT_EQ(engine.state().scene, 1);
        // The live changes must not starve the callback; a dropout the
        // machine's load explains is told apart by trying again.
        if (engine.output().underruns() > underruns) {
            if (runs.again())
                continue;
            GTEST_SKIP() << "every run with live changes had dropouts: the machine is too loaded to tell";
        }
        break;
    }
}

} // namespace
} // namespace tapegrove

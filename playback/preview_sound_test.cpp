// The preview as a listener hears it: played through a private sound
// server's null sink and recorded from its monitor.
#include "playback/audio_preview_player.h"

#include "render/audio_exporter.h"
#include "testing/pulse_server.h"
#include "testing/sound_runs.h"
#include "testing/synthetic_song.h"
#include "testing/user_folders.h"
#include "testing/wav_probe.h"

#include <QTemporaryDir>

#include <algorithm>
#include <cmath>

#include <gtest/gtest.h>

namespace tapegrove {
namespace {

using testkit::PulseServer;

TEST(PreviewSound, RecordingMatchesTheRenderedWavAndThePositionFollowsIt)
{
    PulseServer* server = PulseServer::shared();
    if (!server)
        GTEST_SKIP() << "no PulseAudio server could be started here";

    // A 44.1 kHz song; the V-Track plays 1.5 s from second 1.
    const testkit::SyntheticSong song = testkit::SongBuilder(0, 1).take(1, testkit::randomTakePayload(3, 77)).build();
    ASSERT_EQ(song.project.sampleRate, PulseServer::kRate);
    const AudioTrack track = testkit::trackWith({testkit::takeEvent(44100, 44100 + 66150, 0, 1)}, 2);

    // What the preview renders, read back by an independent reader.
    QTemporaryDir rendered;
    const QString wav = AudioExporter::exportTrack(*song.image, song.project, track, rendered.path(), false);
    const testkit::WavReport report = testkit::inspectWav(wav);
    ASSERT_TRUE(report.ok) << report.error.toStdString();
    ASSERT_EQ(report.sampleWidth, 2);
    std::vector<float> expected;
    for (std::int64_t i = 0; i < report.frames; ++i) {
        const auto value = static_cast<std::int16_t>(static_cast<std::uint8_t>(report.frameBytes[2 * i])
                                                     | static_cast<std::uint8_t>(report.frameBytes[2 * i + 1]) << 8);
        expected.push_back(static_cast<float>(value) / 32768.0f);
        expected.push_back(expected.back());
    }

    for (testkit::SoundRuns runs; runs.next();) {
        std::unique_ptr<PulseServer::Recording> recording = server->record();
        ASSERT_TRUE(recording);
        std::vector<std::pair<std::int64_t, double>> marks;          // (frames recorded, position) at each update
        std::unique_ptr<PreviewPlayer> player = makePreviewPlayer(); // goes first: it reports while stopping
        auto* audio = static_cast<AudioPreviewPlayer*>(player.get());
        QObject::connect(player.get(), &PreviewPlayer::positionChanged, player.get(),
                         [&] { marks.emplace_back(recording->frames(), player->position()); });
        player->preview(song.image, song.project, track);
        ASSERT_TRUE(testkit::waitUntil([&] { return player->playing(); }));
        EXPECT_EQ(player->origin(), 1.0);
        EXPECT_NEAR(player->duration(), 1.5, 1e-9);
        ASSERT_TRUE(testkit::waitUntil([&] { return !player->playing(); }, 10000));
        EXPECT_EQ(player->errorMessage(), QString());
        EXPECT_EQ(player->position(), player->duration());
        const std::int64_t underruns = audio->output().underruns();
        testkit::waitUntil([] { return false; }, 200);
        const QByteArray recorded = recording->finish();
        if (underruns > 0) {
            if (runs.again())
                continue;
            GTEST_SKIP() << testkit::SoundRuns::kTooLoaded;
        }

        const PulseServer::Alignment aligned = PulseServer::align(recorded, expected, PulseServer::kRate / 5);
        if (runs.againUnlessMatched(aligned))
            continue;
        ASSERT_TRUE(aligned.found);
        EXPECT_EQ(aligned.comparedFrames, report.frames - aligned.lostFrames);
        EXPECT_EQ(aligned.mismatchedSamples, 0);

        // Each reported position against the frame being recorded then. The
        // recorder is a process of its own: on a loaded machine it can fall
        // behind, so a miss tries again and the last run decides.
        std::vector<std::pair<double, double>> compared; // (position, heard)
        for (const auto& [frames, position] : marks) {
            const std::int64_t heard = frames - aligned.recordedFrame + aligned.lostFrames;
            if (heard <= 0 || position <= 0.0 || position >= player->duration() || heard >= report.frames)
                continue;
            compared.emplace_back(position, static_cast<double>(heard) / PulseServer::kRate);
        }
        const bool missed = std::any_of(compared.begin(), compared.end(),
                                        [](const auto& mark) { return std::abs(mark.first - mark.second) > 0.020; });
        if (missed && runs.again())
            continue;
        for (const auto& [position, heard] : compared)
            EXPECT_NEAR(position, heard, 0.020);
        EXPECT_GE(compared.size(), 5u);
        break;
    }
}

} // namespace
} // namespace tapegrove

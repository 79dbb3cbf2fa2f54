/*
 * Drives the live mixer engine end to end against a ManualAudioOutput, so each test pulls the
 * device's blocks itself and sees exactly the samples played. A three-V-Track synthetic song is
 * prepared into a temporary cache folder, and the tests then check the progress reports, cache
 * reuse, cancellation, state edits, transport, device loss, a damaged cache file and clearing the
 * cache. Work posted to the engine's queue reaches the main thread only through its event loop, so
 * the tests either poll with waitUntil or call settle before asserting.
 */
#include "playback/live_mixer_engine.h"

#include "playback/manual_audio_output.h"
#include "testing/synthetic_song.h"
#include "testing/user_folders.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QThread>

#include <gtest/gtest.h>

#include <span>

namespace tapegrove {
namespace {

using testkit::randomTakePayload;
using testkit::SongBuilder;
using testkit::SyntheticSong;
using testkit::waitUntil;

const QString kReady = QStringLiteral(
    "Mixer pronto. Cenas alteram somente as V-Tracks; os valores de fader do VS ainda não foram interpretados.");
const QString kCancelled = QStringLiteral("Preparação do mixer cancelada.");

SyntheticSong song()
{
    // The last V-Track ends at frame 96000, which sets the song's duration checked below as 96000
    // / 48000 = 2 seconds.
    return SongBuilder(0)
        .take(1, randomTakePayload(3, 21))
        .take(2, randomTakePayload(3, 22))
        .event({1, 1, 0, 5625, 0, 1})  // [0, 90000)
        .event({1, 2, 62, 3750, 0, 2}) // [992, 60000)
        .event({4, 1, 31, 6000, 6, 2}) // [496, 96000)
        .build();
}

struct Engine {
    // The output's largest block is 1024 frames, which covers every renderBlock call below (at
    // most 512 frames).
    explicit Engine(const QString& root) : engine(std::make_unique<ManualAudioOutput>(1024), root)
    {
        // Records every progress report in order, so tests can compare the whole sequence or just
        // its last entry.
        engine.onProgress = [this](double fraction, const QString& text) { progress.emplace_back(fraction, text); };
    }
    // The engine's output is the ManualAudioOutput made in the constructor, so the downcast
    // reaches renderBlock and loseDevice.
    ManualAudioOutput& output() { return static_cast<ManualAudioOutput&>(engine.output()); }
    LiveMixerEngine engine;
    std::vector<std::pair<double, QString>> progress;
};

// Waits for every job posted to the queue so far, then runs the main-thread deliveries those jobs
// posted, so results that arrive late are seen before the test asserts.
void settle(LiveMixerEngine& engine)
{
    engine.waitForQueue();
    QCoreApplication::processEvents();
}

TEST(LiveMixerEngine, PreparesWithProgressAndReusesTheCacheNextTime)
{
    QTemporaryDir root;
    const SyntheticSong s = song();
    {
        Engine e(root.path());
        bool completed = false;
        e.engine.prepare(s.image, s.project, MixerState(), [&] { completed = true; });
        EXPECT_TRUE(e.engine.preparing());
        EXPECT_EQ(e.engine.projectID(), s.project.id);
        ASSERT_TRUE(waitUntil([&] { return e.engine.ready(); }));
        EXPECT_TRUE(completed);
        EXPECT_FALSE(e.engine.preparing());
        EXPECT_DOUBLE_EQ(e.engine.duration(), 96000.0 / 48000.0);
        // Each of the three V-Tracks adds a third of the progress, and the ready message repeats
        // 1.0 as the fourth report.
        const std::vector<std::pair<double, QString>> expected = {
            {1.0 / 3, QStringLiteral("Preparando cache do mixer: 1-1")},
            {2.0 / 3, QStringLiteral("Preparando cache do mixer: 1-2")},
            {1.0, QStringLiteral("Preparando cache do mixer: 4-1")},
            {1.0, kReady}};
        EXPECT_EQ(e.progress, expected);
    }
    Engine again(root.path());
    again.engine.prepare(s.image, s.project, MixerState(), {});
    ASSERT_TRUE(waitUntil([&] { return again.engine.ready(); }));
    // The second preparation also sends four reports, but the middle one says the V-Track's cache
    // was reused rather than rebuilt.
    ASSERT_EQ(again.progress.size(), 4u);
    EXPECT_EQ(again.progress[1].second, QStringLiteral("Cache do mixer reutilizado: 1-2"));
}

TEST(LiveMixerEngine, CancellingAPreparationLeavesNoPartialFileAndDropsItsResults)
{
    QTemporaryDir root;
    const SyntheticSong s = song();
    Engine e(root.path());
    bool completed = false;
    e.engine.prepare(s.image, s.project, MixerState(), [&] { completed = true; });
    // Cancelling at once, before the queue has finished, must clear preparing() and report the
    // cancellation synchronously.
    e.engine.cancelPreparation();
    EXPECT_FALSE(e.engine.preparing());
    EXPECT_EQ(e.engine.errorMessage(), kCancelled);
    ASSERT_FALSE(e.progress.empty());
    EXPECT_EQ(e.progress.back(), std::make_pair(0.0, kCancelled));
    const std::size_t reported = e.progress.size();
    settle(e.engine);
    EXPECT_FALSE(completed);
    EXPECT_FALSE(e.engine.ready());
    // No report arrives after settling, because results from the cancelled load are dropped.
    EXPECT_EQ(e.progress.size(), reported);
    const QDir folder(MixerCache::folder(*s.image, s.project, root.path()));
    // A cancelled write leaves no hidden temporary file, and each remaining .f32 sample file has
    // its .json partner.
    for (const QString& name : folder.entryList(QDir::Files | QDir::Hidden)) {
        EXPECT_FALSE(name.startsWith(QLatin1Char('.'))) << name.toStdString();
        if (name.endsWith(QStringLiteral(".f32"))) {
            EXPECT_TRUE(folder.exists(name.chopped(4) + QStringLiteral(".json")));
        }
    }
    // With nothing being prepared, a second cancel sends no further report.
    e.engine.cancelPreparation(); // nothing to cancel: ignored
    EXPECT_EQ(e.progress.size(), reported);
}

TEST(LiveMixerEngine, ChannelEditsAndMasterGoThroughTheState)
{
    QTemporaryDir root;
    const SyntheticSong s = song();
    Engine e(root.path());
    MixerState initial;
    initial.scene = 2;
    e.engine.prepare(s.image, s.project, initial, {});
    ASSERT_TRUE(waitUntil([&] { return e.engine.ready(); }));

    // Channel indices 16 and -1 lie outside the 16 channels and are ignored, which leaves the
    // state as it was.
    e.engine.channel(16, [](MixerChannel& c) { c.mute = true; });
    e.engine.channel(-1, [](MixerChannel& c) { c.mute = true; });
    EXPECT_EQ(e.engine.state(), initial);
    e.engine.setMaster(-3.0f);
    EXPECT_EQ(e.engine.state().masterDB, -3.0f);
    EXPECT_EQ(e.engine.state().scene, 2);
    // An edit to a single channel clears the selected scene, whereas setMaster above kept scene 2.
    e.engine.channel(3, [](MixerChannel& c) { c.solo = true; });
    EXPECT_TRUE(e.engine.state().channels[3].solo);
    EXPECT_EQ(e.engine.state().scene, std::nullopt);
    MixerState bad = e.engine.state();
    // A pan outside the range is not clamped to 1.0; setState stores 0.0 for it.
    bad.channels[0].pan = 1.5f;
    e.engine.setState(bad);
    EXPECT_EQ(e.engine.state().channels[0].pan, 0.0f);

    // A state of 15 channels fails the preparation; editing its 16th
    // channel writes nothing out of bounds.
    MixerState fifteen;
    fifteen.channels.pop_back();
    e.engine.prepare(s.image, s.project, fifteen, {});
    ASSERT_TRUE(waitUntil([&] { return !e.engine.preparing(); }));
    EXPECT_EQ(e.engine.errorMessage(), QStringLiteral("Estado do mixer inválido."));
    e.engine.channel(15, [](MixerChannel& c) { c.mute = true; });
    EXPECT_EQ(e.engine.state(), fifteen);
}

TEST(LiveMixerEngine, TransportSeeksCoalesceAndSuspendIsSilentAtOnce)
{
    QTemporaryDir root;
    const SyntheticSong s = song();
    Engine e(root.path());
    int willPlay = 0;
    e.engine.onWillPlay = [&] { ++willPlay; };
    // Without a loaded song play() does nothing, so onWillPlay is not called.
    e.engine.play();
    EXPECT_EQ(willPlay, 0);
    e.engine.prepare(s.image, s.project, MixerState(), {});
    e.engine.play(); // still preparing
    EXPECT_EQ(willPlay, 0);
    ASSERT_TRUE(waitUntil([&] { return e.engine.ready(); }));

    // onWillPlay fires synchronously inside play(), before playing() turns true on the queue.
    e.engine.play();
    EXPECT_EQ(willPlay, 1);
    ASSERT_TRUE(waitUntil([&] { return e.engine.playing(); }));
    // The device, in real time: 256 frames every 5.3 ms.
    const auto pullUntil = [&](const std::function<bool()>& done) {
        // 2000 blocks of about 5.3 ms give each wait roughly 10.7 seconds before it fails.
        for (int block = 0; block < 2000; ++block) {
            e.output().renderBlock(256);
            QThread::usleep(5333);
            QCoreApplication::processEvents();
            if (done())
                return true;
        }
        return false;
    };
    ASSERT_TRUE(pullUntil([&] { return e.engine.position() > 0.1; }));
    // Forty seeks from 0.01 to 0.40 s coalesce, so only the last one takes effect; with playback
    // continuing, the playhead is expected near 0.45.
    for (int i = 1; i <= 40; ++i)
        e.engine.seek(0.01 * i);
    ASSERT_TRUE(pullUntil([&] { return std::abs(e.engine.position() - 0.45) < 0.05; }));
    EXPECT_TRUE(e.engine.errorMessage().isEmpty()) << e.engine.errorMessage().toStdString();

    // Silent before the queue has even seen the request.
    e.engine.suspendForPreview();
    EXPECT_FALSE(e.engine.playing());
    for (const float sample : e.output().renderBlock(512))
        ASSERT_EQ(sample, 0.0f);
    settle(e.engine);
    const double paused = e.engine.position();
    // About 107 ms of further pulls must not move the paused playhead by more than 0.03 s.
    for (int i = 0; i < 20; ++i) {
        e.output().renderBlock(256);
        QThread::usleep(5333);
    }
    settle(e.engine);
    QCoreApplication::processEvents();
    EXPECT_FALSE(e.engine.playing());
    EXPECT_NEAR(e.engine.position(), paused, 0.03);

    e.engine.seek(-3);
    e.engine.play();
    ASSERT_TRUE(pullUntil([&] { return e.engine.playing(); }));
    // A seek to 100 s, past the 2 s duration, stops playback with the position equal to the
    // duration exactly.
    e.engine.seek(100); // past the end: stops there
    ASSERT_TRUE(pullUntil([&] { return !e.engine.playing() && e.engine.position() == e.engine.duration(); }));
    e.engine.play(); // from the end starts again from 0
    ASSERT_TRUE(pullUntil([&] { return e.engine.playing() && e.engine.position() < 0.5; }));

    // Unloading resets the position, the duration, the project and all 17 levels at once; the
    // output is stopped only once the queue has run.
    e.engine.unload();
    EXPECT_FALSE(e.engine.ready());
    EXPECT_EQ(e.engine.position(), 0.0);
    EXPECT_EQ(e.engine.duration(), 0.0);
    EXPECT_EQ(e.engine.projectID(), std::nullopt);
    EXPECT_EQ(e.engine.levels(), (std::array<float, 17>{}));
    settle(e.engine);
    EXPECT_FALSE(e.output().running());
}

TEST(LiveMixerEngine, ADeviceLostWhilePlayingPausesAndSaysSo)
{
    QTemporaryDir root;
    const SyntheticSong s = song();
    Engine e(root.path());
    e.engine.prepare(s.image, s.project, MixerState(), {});
    ASSERT_TRUE(waitUntil([&] { return e.engine.ready(); }));
    e.engine.play();
    ASSERT_TRUE(waitUntil([&] { return e.engine.playing(); }));
    e.output().renderBlock(256);

    // The lost device reports its failure; the engine pauses but stays ready, and the message is
    // also the last progress report.
    e.output().loseDevice();
    const QString lost = QStringLiteral("A saída de áudio parou. A reprodução foi pausada.");
    ASSERT_TRUE(waitUntil([&] { return !e.engine.playing() && e.engine.errorMessage() == lost; }));
    ASSERT_FALSE(e.progress.empty());
    EXPECT_EQ(e.progress.back(), std::make_pair(0.0, lost));
    EXPECT_TRUE(e.engine.ready());
}

// A V-Track's sample file cut short while the song plays: the process lives,
// that V-Track goes silent with a message while the others play on, and the
// next preparation makes its pair again.
TEST(LiveMixerEngine, ACacheFileCutShortWhilePlayingSilencesItsVTrackAndIsRebuilt)
{
    const SyntheticSong s = song();
    const AudioTrack& cut = s.project.tracks[0]; // 1-1, [0, 90000), panned left
    const QString message = QStringLiteral(
        "A V-Track 1-1 ficou em silêncio: o cache do mixer dela foi alterado no disco. "
        "A próxima preparação do mixer o refaz.");
    const struct {
        const char* name;
        std::int64_t bytes;
    } cases[] = {{"cut to nothing", 0}, {"cut ahead of the playhead", 4 * 30000 + 2}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        QTemporaryDir root;
        Engine e(root.path());
        MixerState state;
        // Hard left and hard right panning keeps the two V-Tracks apart in the interleaved left
        // and right samples.
        state.channels[0].pan = -1.0f;
        state.channels[3].pan = 1.0f; // 4-1, [496, 96000)
        e.engine.prepare(s.image, s.project, state, {});
        ASSERT_TRUE(waitUntil([&] { return e.engine.ready(); }));
        e.engine.play();
        ASSERT_TRUE(waitUntil([&] { return e.engine.playing(); }));
        // The device in real time, 256 frames every 5.3 ms; what it played.
        std::vector<float> heard;
        const auto pullUntil = [&](const std::function<bool()>& done) {
            for (int block = 0; block < 2000; ++block) {
                const std::span<const float> got = e.output().renderBlock(256);
                heard.insert(heard.end(), got.begin(), got.end());
                QThread::usleep(5333);
                QCoreApplication::processEvents();
                if (done())
                    return true;
            }
            return false;
        };
        ASSERT_TRUE(pullUntil([&] { return e.engine.position() > 0.05; }));
        const QString path = MixerCache::folder(*s.image, s.project, root.path()) + QLatin1Char('/')
                             + MixerCache::key(*s.image, s.project, cut) + QStringLiteral(".f32");
        // The file is resized on disk while the renderer is still reading from it.
        ASSERT_TRUE(QFile::resize(path, c.bytes));

        ASSERT_TRUE(pullUntil([&] { return e.engine.errorMessage() == message; }));
        EXPECT_EQ(e.progress.back(), std::make_pair(0.0, message));
        EXPECT_TRUE(e.engine.ready());
        EXPECT_TRUE(e.engine.playing());
        // Once the audio queued before the loss has played: the left channel
        // is silent, the right one plays on.
        heard.clear();
        // 40 single-block pulls of 256 frames give 10240 frames, or 20480 interleaved floats.
        for (int block = 0; block < 40; ++block)
            pullUntil([] { return true; });
        bool left = false;
        bool right = false;
        // Skips the first 2 × 5 × 1024 floats (5120 frames, five output buffers of 1024 frames)
        // that may have been rendered before the loss, then checks left and right samples in
        // pairs.
        for (std::size_t i = 2 * 5 * 1024; i < heard.size(); i += 2) {
            left |= heard[i] != 0.0f;
            right |= heard[i + 1] != 0.0f;
        }
        EXPECT_FALSE(left);
        EXPECT_TRUE(right);
        // The silenced V-Track must not stall feeding the device.
        EXPECT_EQ(e.output().underruns(), 0);

        e.progress.clear();
        // Preparing again rebuilds the damaged V-Track first and clears the error; the file is
        // back to 90000 samples of 4 bytes each.
        e.engine.prepare(s.image, s.project, state, {});
        ASSERT_TRUE(waitUntil([&] { return e.engine.ready(); }));
        ASSERT_FALSE(e.progress.empty());
        EXPECT_EQ(e.progress[0].second, QStringLiteral("Preparando cache do mixer: 1-1"));
        EXPECT_EQ(e.engine.errorMessage(), QString());
        EXPECT_EQ(QFileInfo(path).size(), std::int64_t{90000} * 4);
    }
}

TEST(LiveMixerEngine, ClearCacheUnloadsAndRemovesTheSongFolder)
{
    QTemporaryDir root;
    const SyntheticSong s = song();
    Engine e(root.path());
    e.engine.prepare(s.image, s.project, MixerState(), {});
    ASSERT_TRUE(waitUntil([&] { return e.engine.ready(); }));
    // clearCache unloads at once, while the folder is removed on the queue, which is why the test
    // waits for the final message.
    e.engine.clearCache(s.image, s.project);
    EXPECT_FALSE(e.engine.ready());
    ASSERT_TRUE(
        waitUntil([&] { return e.progress.back().second == QStringLiteral("Cache do mixer desta música removido."); }));
    EXPECT_EQ(e.progress.back().first, 0.0);
    EXPECT_FALSE(QDir(MixerCache::folder(*s.image, s.project, root.path())).exists());
}

TEST(LiveMixerEngine, HardwareGainIsClamped)
{
    QTemporaryDir root;
    // The gain is clamped to 0–1, and NaN becomes 0.
    for (const auto& [given, stored] :
         std::vector<std::pair<float, float>>{{1.5f, 1.0f}, {-0.2f, 0.0f}, {NAN, 0.0f}, {0.4f, 0.4f}})
        EXPECT_EQ(LiveMixerEngine(std::make_unique<ManualAudioOutput>(), root.path(), given).hardwareOutputGain(),
                  stored);
}

} // namespace
} // namespace tapegrove

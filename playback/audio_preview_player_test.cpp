#include "playback/audio_preview_player.h"

#include "base/errors.h"
#include "playback/manual_audio_output.h"
#include "testing/synthetic_song.h"
#include "testing/user_folders.h"

#include <QDir>
#include <QFileInfo>
#include <QSignalSpy>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace tapegrove {
namespace {

using testkit::randomTakePayload;
using testkit::SongBuilder;
using testkit::SyntheticSong;
using testkit::takeEvent;
using testkit::trackWith;
using testkit::waitUntil;

// One second of a constant level at the song's rate, whatever the file holds;
// the file must exist.
class SteadySource : public FrameSource {
public:
    explicit SteadySource(int rate) : m_rate(rate) {}
    int sampleRate() const override { return m_rate; }
    int channels() const override { return 1; }
    std::int64_t frames() const override { return m_rate; }
    void read(std::int64_t, std::int64_t count, float* out) override { std::fill(out, out + count, 0.25f); }

private:
    int m_rate;
};

class AudioPreviewPlayerTest : public ::testing::Test {
protected:
    AudioPreviewPlayerTest()
    {
        qputenv("TMPDIR", QFile::encodeName(m_temp.path()));
        auto output = std::make_unique<ManualAudioOutput>(4096);
        m_output = output.get();
        m_player = std::make_unique<AudioPreviewPlayer>(std::move(output), [this](const QString& path) {
            opened.append(path);
            if (!QFileInfo(path).isFile())
                throw ArchiveError(QStringLiteral("Arquivo ausente: ") + path);
            return std::make_unique<SteadySource>(m_song.project.sampleRate);
        });
        m_player->onWillPlay = [this] { ++willPlay; };
    }
    ~AudioPreviewPlayerTest() override
    {
        m_player.reset();
        qunsetenv("TMPDIR");
    }

    QStringList previewFolders() const
    {
        return QDir(m_temp.path()).entryList({QStringLiteral("TapegrovePreview-*")}, QDir::Dirs);
    }
    bool waitPlaying()
    {
        return waitUntil([this] { return m_player->playing(); });
    }
    // Pulls what the device would, letting the feeder and the timer run; on a
    // loaded machine the position timer may take a while to show the move.
    void playFor(std::int64_t frames)
    {
        const double before = m_player->position();
        for (std::int64_t done = 0; done < frames; done += 1024) {
            waitUntil([] { return false; }, 2);
            m_output->renderBlock(1024);
        }
        waitUntil([] { return false; }, 150);
        waitUntil([&] { return m_player->position() != before; }, 3000);
    }

    QTemporaryDir m_temp;
    testkit::UserFolders m_folders;
    SyntheticSong m_song = SongBuilder(0).take(1, randomTakePayload(3, 5)).take(2, randomTakePayload(1, 6)).build();
    ManualAudioOutput* m_output = nullptr;
    std::unique_ptr<AudioPreviewPlayer> m_player;
    QStringList opened;
    int willPlay = 0;
};

TEST_F(AudioPreviewPlayerTest, PlaysATrackFromItsPlaceOnTheTimeline)
{
    const int rate = m_song.project.sampleRate;
    const AudioTrack track = trackWith({takeEvent(2 * rate, 2 * rate + 5000, 0, 1)}, 3);
    m_player->preview(m_song.image, m_song.project, track);
    EXPECT_TRUE(m_player->preparing());
    EXPECT_EQ(m_player->title(), QStringLiteral("DEMO · Pista 3 / V-Track 1"));
    EXPECT_FALSE(m_player->projectPosition());
    ASSERT_TRUE(waitPlaying());
    EXPECT_FALSE(m_player->preparing());
    EXPECT_EQ(m_player->title(), QStringLiteral("DEMO · Pista 3 / V-Track 1"));
    EXPECT_EQ(willPlay, 1);
    EXPECT_EQ(m_player->origin(), 2.0);
    EXPECT_EQ(m_player->duration(), 1.0);
    ASSERT_EQ(opened.size(), 1);
    EXPECT_TRUE(opened[0].endsWith(QStringLiteral("/Track03_VTrack01.wav")));
    ASSERT_EQ(previewFolders().size(), 1);
    EXPECT_TRUE(opened[0].startsWith(m_temp.path() + QStringLiteral("/TapegrovePreview-")));
    const QString folderName = previewFolders()[0];
    EXPECT_EQ(folderName.mid(17), folderName.mid(17).toUpper()); // an upper-case UUID
    EXPECT_EQ(QFileInfo(m_temp.path() + QLatin1Char('/') + folderName).permissions() & QFile::ReadOther,
              QFile::Permissions{});

    playFor(rate / 2);
    // About half a second heard: what was pulled, less if the feeder fell
    // behind this loop.
    EXPECT_GT(m_player->position(), 0.2);
    EXPECT_LE(m_player->position() * rate, static_cast<double>(m_output->renderedFrames()));
    EXPECT_EQ(*m_player->projectPosition(), 2.0 + m_player->position());
    m_player->setMixerPosition(7.0);
    EXPECT_EQ(m_player->projectPosition(), 7.0);
    m_player->setMixerPosition(std::nullopt);

    m_player->stop();
    EXPECT_FALSE(m_player->playing());
    EXPECT_EQ(m_player->title(), QString());
    EXPECT_EQ(m_player->origin(), 0.0);
    EXPECT_TRUE(previewFolders().isEmpty());
    EXPECT_FALSE(m_player->projectPosition());
}

TEST_F(AudioPreviewPlayerTest, OnlyTheNewestRequestPlays)
{
    const AudioTrack first = trackWith({takeEvent(0, 90000, 0, 1)}, 1);
    const AudioTrack second = trackWith({takeEvent(100, 2000, 0, 2)}, 2);
    m_player->preview(m_song.image, m_song.project, first);
    m_player->preview(m_song.image, m_song.project, second);
    ASSERT_TRUE(waitPlaying());
    m_player->waitForRenders();
    waitUntil([] { return false; }, 50);
    EXPECT_EQ(m_player->errorMessage(), QString());
    EXPECT_TRUE(m_player->playing());
    EXPECT_EQ(m_player->title(), QStringLiteral("DEMO · Pista 2 / V-Track 1"));
    ASSERT_EQ(opened.size(), 1);
    EXPECT_TRUE(opened[0].endsWith(QStringLiteral("/Track02_VTrack01.wav")));
    // The superseded render left nothing behind.
    EXPECT_EQ(previewFolders().size(), 1);
    EXPECT_EQ(willPlay, 1);
}

TEST_F(AudioPreviewPlayerTest, GroupPreviewFailuresAndStop)
{
    // An empty group fails with the mix-down's message.
    m_player->previewGroup(m_song.image, m_song.project, {}, QStringLiteral("Grupo A"));
    EXPECT_EQ(m_player->title(), QStringLiteral("DEMO · Grupo A"));
    ASSERT_TRUE(waitUntil([this] { return !m_player->preparing(); }));
    EXPECT_EQ(m_player->errorMessage(), QStringLiteral("Grupo vazio."));
    EXPECT_EQ(m_player->title(), QString());
    m_player->waitForRenders();
    EXPECT_TRUE(previewFolders().isEmpty());
    // stop keeps the message; the next preview clears it.
    m_player->stop();
    EXPECT_EQ(m_player->errorMessage(), QStringLiteral("Grupo vazio."));

    // Stopped while mixing: not preparing at once, no error, nothing left.
    const std::vector<AudioTrack> long_{trackWith({takeEvent(0, 90000, 0, 1)}, 1),
                                        trackWith({takeEvent(1000, 30000, 0, 2)}, 2)};
    m_player->previewGroup(m_song.image, m_song.project, long_, QStringLiteral("Cena 1"));
    EXPECT_EQ(m_player->errorMessage(), QString());
    m_player->stop();
    EXPECT_FALSE(m_player->preparing());
    m_player->waitForRenders();
    waitUntil([] { return false; }, 50);
    EXPECT_FALSE(m_player->playing());
    EXPECT_EQ(m_player->errorMessage(), QString());
    EXPECT_TRUE(previewFolders().isEmpty());

    // A group that plays starts where its earliest member starts.
    m_player->previewGroup(m_song.image, m_song.project,
                           {trackWith({takeEvent(4800, 9000, 0, 1)}, 1), trackWith({takeEvent(9600, 12000, 0, 2)}, 2)},
                           QStringLiteral("Cena 1"));
    ASSERT_TRUE(waitPlaying());
    EXPECT_EQ(m_player->origin(), 0.1);
    EXPECT_TRUE(opened.last().endsWith(QStringLiteral("/grupo.wav")));
}

TEST_F(AudioPreviewPlayerTest, TransportSeekAndEnd)
{
    m_player->toggle(); // nothing loaded: nothing happens
    EXPECT_FALSE(m_player->playing());

    const int rate = m_song.project.sampleRate;
    m_player->preview(m_song.image, m_song.project, trackWith({takeEvent(10 * rate, 10 * rate + 100, 0, 1)}, 1));
    ASSERT_TRUE(waitPlaying());

    const struct {
        double seconds;
        double position;
    } seeks[] = {{-4.0, 0.0}, {1000.0, 1.0}, {0.25, 0.25}, {std::nan(""), 0.0}};
    for (const auto& row : seeks) {
        m_player->seek(row.seconds);
        EXPECT_EQ(m_player->position(), row.position) << row.seconds;
    }
    // The song timeline: the file's own while no mixer position is given…
    m_player->seekProject(10.5);
    EXPECT_EQ(m_player->position(), 0.5);
    // …the mixer's otherwise.
    std::vector<double> forwarded;
    m_player->onProjectSeek = [&](double seconds) { forwarded.push_back(seconds); };
    m_player->setMixerPosition(3.0);
    m_player->seekProject(30.0);
    EXPECT_EQ(forwarded, std::vector<double>{30.0});
    EXPECT_EQ(m_player->position(), 0.5);
    m_player->setMixerPosition(std::nullopt);

    m_player->toggle();
    EXPECT_FALSE(m_player->playing());
    m_player->toggle();
    EXPECT_TRUE(m_player->playing());
    playFor(rate); // past the end
    ASSERT_TRUE(waitUntil([this] { return !m_player->playing(); }));
    EXPECT_EQ(m_player->position(), 1.0);
    EXPECT_EQ(m_player->errorMessage(), QString());
    EXPECT_EQ(previewFolders().size(), 1); // kept for another go

    m_player->toggle(); // from the start again
    EXPECT_TRUE(m_player->playing());
    EXPECT_EQ(m_player->position(), 0.0);
    EXPECT_EQ(willPlay, 1); // resuming is no new preview
}

TEST_F(AudioPreviewPlayerTest, ADeviceLostMidFileEndsThePlaybackWithAnError)
{
    const int rate = m_song.project.sampleRate;
    m_player->preview(m_song.image, m_song.project, trackWith({takeEvent(0, 100, 0, 1)}, 1));
    ASSERT_TRUE(waitPlaying());
    playFor(rate / 4);
    ASSERT_GT(m_player->position(), 0.0);
    ASSERT_LT(m_player->position(), 1.0);

    m_output->loseDevice();
    ASSERT_TRUE(waitUntil([this] { return !m_player->playing(); }));
    EXPECT_EQ(m_player->errorMessage(), QStringLiteral("A reprodução terminou com erro."));
    EXPECT_EQ(m_player->position(), m_player->duration());
    // The position timer is gone with the stream: nothing moves any more.
    QSignalSpy moved(m_player.get(), &PreviewPlayer::positionChanged);
    waitUntil([] { return false; }, 250);
    EXPECT_EQ(moved.count(), 0);
    EXPECT_FALSE(m_output->running());
    // The file stays for another go, on a new stream, from the start.
    EXPECT_EQ(previewFolders().size(), 1);
    m_player->toggle();
    EXPECT_TRUE(m_player->playing());
    EXPECT_TRUE(m_output->running());
    EXPECT_FALSE(m_output->failed());
    EXPECT_EQ(m_player->position(), 0.0);
    playFor(rate / 4);
    EXPECT_GT(m_player->position(), 0.0);
    EXPECT_TRUE(m_player->playing());

    // Lost while paused: resuming asks for a new stream and plays on.
    m_player->toggle();
    const double paused = m_player->position();
    m_output->loseDevice();
    waitUntil([] { return false; }, 250);
    EXPECT_FALSE(m_player->playing());
    EXPECT_EQ(m_player->position(), paused);
    m_player->toggle();
    EXPECT_TRUE(m_player->playing());
    EXPECT_TRUE(m_output->running());
    playFor(rate / 8);
    EXPECT_GT(m_player->position(), paused);

    m_player->stop();
    EXPECT_TRUE(previewFolders().isEmpty());
}

} // namespace
} // namespace tapegrove

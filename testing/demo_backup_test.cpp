// The demo backup loads as the application loads it, and its tracks sound:
// each WAV made from it is read back by sox and has a real level.
#include "testing/demo_backup.h"

#include "archive/archive_image.h"
#include "archive/scene_reader.h"
#include "render/audio_exporter.h"

#include <QProcess>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace tapegrove {
namespace {

// sox's RMS amplitude of a WAV (0 to 1).
double rmsOf(const QString& wav)
{
    QProcess sox;
    sox.start(QStringLiteral("sox"), {wav, QStringLiteral("-n"), QStringLiteral("stat")});
    EXPECT_TRUE(sox.waitForFinished(30000));
    const QString report = QString::fromUtf8(sox.readAllStandardError());
    for (const QString& line : report.split(QLatin1Char('\n'))) {
        if (line.startsWith(QLatin1String("RMS     amplitude:")))
            return line.section(QLatin1Char(':'), 1).trimmed().toDouble();
    }
    ADD_FAILURE() << report.toStdString();
    return 0;
}

TEST(DemoBackup, TwoSongsWithScenesAPairDamageAndSound)
{
    QTemporaryDir dir;
    const QString path = testkit::writeDemoBackup(dir.path());
    EXPECT_TRUE(path.endsWith(QLatin1String("/CD.ibq")));
    const ArchiveImage image(ArchiveImage::loadVolume(path));
    ASSERT_EQ(image.projects().size(), 2u);
    const MusicProject& ballad = image.projects()[0];
    const MusicProject& rock = image.projects()[1];
    EXPECT_EQ(ballad.name, QStringLiteral("DEMO BALADA"));
    EXPECT_EQ(ballad.modeName(), QStringLiteral("MT1"));
    EXPECT_EQ(ballad.sampleRate, 44100);
    EXPECT_EQ(ballad.tracks.size(), 5u);
    EXPECT_EQ(ballad.metadata.tempoCandidates.front().bpm(), 96.0);
    EXPECT_EQ(rock.name, QStringLiteral("DEMO ROCK"));
    EXPECT_EQ(rock.modeName(), QStringLiteral("MT2"));
    EXPECT_EQ(rock.sampleRate, 48000);
    EXPECT_EQ(rock.metadata.tempoCandidates.size(), 2u);

    EXPECT_EQ(SceneReader::linkedPairs(image, ballad), std::set<int>{1});
    const std::vector<MixScene> scenes = SceneReader::read(image, ballad);
    ASSERT_EQ(scenes.size(), 3u);
    EXPECT_EQ(scenes[2].vtracks[2], 2);

    for (const AudioTrack& track : ballad.tracks)
        EXPECT_TRUE(image.damage(ballad, track).empty()) << track.id().toStdString();
    EXPECT_FALSE(image.damage(rock, rock.tracks.front()).empty());

    for (const MusicProject* song : {&ballad, &rock}) {
        const QString wav = AudioExporter::exportTrack(image, *song, song->tracks.front(), dir.path(), true,
                                                       QString(song->name).replace(QLatin1Char(' '), QLatin1Char('_')));
        EXPECT_GT(rmsOf(wav), 0.05) << wav.toStdString();
    }
}

} // namespace
} // namespace tapegrove

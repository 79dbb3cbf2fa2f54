#include "playback/waveform_builder.h"

#include "playback/binary_plist.h"
#include "render/track_decoder.h"
#include "testing/damaged_backups.h"
#include "testing/non_regular_files.h"
#include "testing/synthetic_song.h"
#include "testing/user_folders.h"

#include <QDir>
#include <QFile>
#include <QProcess>

#include <gtest/gtest.h>

#include <cmath>

namespace tapegrove {
namespace {

using testkit::randomTakePayload;
using testkit::SongBuilder;
using testkit::SyntheticSong;
using testkit::takeEvent;
using testkit::trackWith;

// The overview as plainly defined: one buffer over the whole V-Track, the
// decoder's samples added into it, one peak per bin.
TrackWave referenceWave(const ArchiveImage& image, const MusicProject& project, const AudioTrack& track)
{
    const std::int64_t s = WaveformBuilder::samplesPerBin(project);
    const std::int64_t start = track.start();
    const std::int64_t length = track.end() - start;
    TrackWave wave{start / s, {}};
    if (length < 1)
        return wave;
    std::vector<float> buffer(static_cast<std::size_t>(length), 0.0f);
    try {
        TrackDecoder::samples(image, project, track, start, length, buffer);
    } catch (const std::exception&) {
    }
    wave.bins.assign(static_cast<std::size_t>((track.end() - 1) / s - wave.first + 1), 0);
    for (std::int64_t u = 0; u < length;) {
        const std::int64_t k = (start + u) / s;
        const std::int64_t e = std::min((k + 1) * s - start, length);
        float peak = 0.0f;
        for (std::int64_t i = u; i < e; ++i)
            peak = std::max(peak, std::fabs(buffer[static_cast<std::size_t>(i)]));
        wave.bins[static_cast<std::size_t>(k - wave.first)] = WaveformBuilder::peakByte(peak);
        u = e;
    }
    return wave;
}

class WaveformBuilderTest : public ::testing::TestWithParam<int> {
protected:
    int mode() const { return GetParam(); }
    std::int64_t blockCapacity() const { return mode() == 1 ? 2730 * 16 : 2048 * 16; }

    SyntheticSong song() const
    {
        SongBuilder builder(static_cast<std::uint8_t>(mode()));
        builder.take(1, randomTakePayload(2, 11)).take(2, randomTakePayload(1, 22));
        // Two unreadable sectors inside take 1.
        builder.badSectors({builder.payloadOffset(1) / 2048 + 3, builder.payloadOffset(1) / 2048 + 20});
        return builder.build();
    }

    std::shared_ptr<WaveformBuilder> m_builder = makeWaveformBuilder();
};

TEST_P(WaveformBuilderTest, MatchesTheOverviewOfTheWholeBuffer)
{
    const SyntheticSong s = song();
    const std::int64_t cap = blockCapacity();
    const struct {
        const char* what;
        std::vector<AudioEvent> events;
    } rows[] = {
        {"one event inside a bin", {takeEvent(1000, 1200, 0, 2)}},
        {"events across bins, overlap, gap",
         {takeEvent(100, 5100, 50, 1), takeEvent(4000, 9000, 0, 2), takeEvent(20000, 23000, 10, 1)}},
        {"missing take and bad sectors", {takeEvent(0, 2 * cap, 0, 1), takeEvent(2 * cap + 10, 2 * cap + 900, 0, 9)}},
        {"a take claimed past its end", {takeEvent(500, 500 + 3 * cap, cap - 1000, 2), takeEvent(1500, 2500, 0, 1)}},
        {"an event under another's claim", {takeEvent(0, 5000, cap - 100, 2), takeEvent(3000, 4000, 0, 1)}},
        {"events out of time order", {takeEvent(8000, 9000, 0, 1), takeEvent(100, 200, 0, 2)}},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.what);
        AudioTrack track = trackWith(row.events);
        const TrackWave built = m_builder->build(*s.image, s.project, track, {});
        const TrackWave expected = referenceWave(*s.image, s.project, track);
        EXPECT_EQ(built, expected);
        EXPECT_TRUE(std::any_of(built.bins.begin(), built.bins.end(), [](std::uint8_t b) { return b > 0; }));
    }
}

INSTANTIATE_TEST_SUITE_P(Modes, WaveformBuilderTest, ::testing::Values(0, 1, 5),
                         [](const auto& info) { return "mode" + std::to_string(info.param); });

TEST(WaveformBuilder, BinGeometry)
{
    const SyntheticSong s = SongBuilder(0).take(1, randomTakePayload(1, 3)).build();
    MusicProject project = s.project;
    project.sampleRate = 44100;
    EXPECT_EQ(WaveformBuilder::samplesPerBin(project), 882);
    const std::shared_ptr<WaveformBuilder> builder = makeWaveformBuilder();

    // Frames 1000-1999: bin 1 takes 1000-1763, bin 2 1764-1999.
    const TrackWave wave = builder->build(*s.image, project, trackWith({takeEvent(1000, 2000, 0, 1)}), {});
    EXPECT_EQ(wave.first, 1);
    EXPECT_EQ(wave.bins.size(), 2u);
    EXPECT_EQ(wave, referenceWave(*s.image, project, trackWith({takeEvent(1000, 2000, 0, 1)})));

    const TrackWave empty = builder->build(*s.image, project, trackWith({}), {});
    EXPECT_EQ(empty, (TrackWave{0, {}}));

    project.sampleRate = 48000;
    EXPECT_EQ(WaveformBuilder::samplesPerBin(project), 960);
    project.sampleRate = 40;
    EXPECT_EQ(WaveformBuilder::samplesPerBin(project), 1);
    const TrackWave perSample = builder->build(*s.image, project, trackWith({takeEvent(10, 30, 0, 1)}), {});
    EXPECT_EQ(perSample.first, 10);
    EXPECT_EQ(perSample.bins.size(), 20u);
}

TEST(WaveformBuilder, PeakBytes)
{
    const struct {
        float peak;
        int byte;
    } rows[] = {{1.0f, 255}, {0.5f, 128}, {0.001f, 0}, {0.002f, 1}, {0.0f, 0}, {1.5f, 255}, {0.99f, 252}};
    for (const auto& row : rows)
        EXPECT_EQ(WaveformBuilder::peakByte(row.peak), row.byte) << row.peak;
}

// A damaged event list can claim 2^36 frames from a take of one block: the
// overview comes from the audio that exists, with no buffer of the claimed
// length (that would be 256 GiB of floats).
TEST(WaveformBuilder, EventClaimingFarMoreThanItsTakeHolds)
{
    const SyntheticSong s = SongBuilder(0).take(1, randomTakePayload(1, 3)).build();
    const std::int64_t claimed = std::int64_t(1) << 36;
    const AudioTrack track = trackWith({takeEvent(0, claimed, 0, 1)});
    const TrackWave wave = makeWaveformBuilder()->build(*s.image, s.project, track, {});
    const std::int64_t s_ = WaveformBuilder::samplesPerBin(s.project);
    ASSERT_EQ(static_cast<std::int64_t>(wave.bins.size()), (claimed - 1) / s_ + 1);
    const std::int64_t audible = 2048 * 16; // one block of MT1
    std::int64_t lastLoud = -1;
    for (std::size_t i = 0; i < wave.bins.size(); ++i) {
        if (wave.bins[i] != 0)
            lastLoud = static_cast<std::int64_t>(i);
    }
    EXPECT_EQ(lastLoud, (audible - 1) / s_);
    // The same as the plain overview of the part that exists.
    const TrackWave real = referenceWave(*s.image, s.project, trackWith({takeEvent(0, audible, 0, 1)}));
    EXPECT_TRUE(std::equal(real.bins.begin(), real.bins.end(), wave.bins.begin()));
}

// One take under V-Tracks 1-1 and 2-3, the latter starting a little later.
SyntheticSong twoVTrackSong()
{
    return SongBuilder(0)
        .take(1, randomTakePayload(1, 3))
        .event({1, 1, 0, 100, 0, 1})
        .event({2, 3, 10, 200, 0, 1})
        .build();
}

TEST(WaveformCache, RoundTripAndIndependentReader)
{
    testkit::UserFolders folders;
    const SyntheticSong s = twoVTrackSong();
    const std::shared_ptr<WaveformBuilder> builder = makeWaveformBuilder();
    EXPECT_FALSE(builder->loadCache(s.project));

    WaveformBuilder::Waves waves;
    for (const AudioTrack& track : s.project.tracks)
        waves[track.id()] = builder->build(*s.image, s.project, track, {});
    waves["1-1"].bins.resize(20, 7); // longer than 15 bytes: the long length form
    builder->saveCache(waves, s.project);

    const QString path = WaveformBuilder::cacheURL(s.project);
    EXPECT_TRUE(path.startsWith(folders.root() + QStringLiteral("/xdg_cache_home/Tapegrove/ondas/v1-")));
    EXPECT_TRUE(path.endsWith(s.project.id + QStringLiteral(".plist")));
    EXPECT_EQ(builder->loadCache(s.project), waves);

    // Python's plistlib reads the same overviews, "bins" as one data value.
    QProcess python;
    python.start(QStringLiteral("/usr/bin/python3"), {QStringLiteral("-c"),
                                                      QStringLiteral("import plistlib,sys\n"
                                                                     "d=plistlib.load(open(sys.argv[1],'rb'))\n"
                                                                     "for k in sorted(d):\n"
                                                                     "  assert isinstance(d[k]['bins'], bytes)\n"
                                                                     "  print(k, d[k]['first'], d[k]['bins'].hex())\n"),
                                                      path});
    ASSERT_TRUE(python.waitForFinished(30000));
    EXPECT_EQ(python.exitCode(), 0) << python.readAllStandardError().toStdString();
    QString expected;
    for (const auto& [id, wave] : waves) {
        expected += id + QLatin1Char(' ') + QString::number(wave.first) + QLatin1Char(' ')
                    + QString::fromLatin1(QByteArray(reinterpret_cast<const char*>(wave.bins.data()),
                                                     static_cast<qsizetype>(wave.bins.size()))
                                              .toHex())
                    + QLatin1Char('\n');
    }
    EXPECT_EQ(QString::fromUtf8(python.readAllStandardOutput()), expected);
}

TEST(WaveformCache, ForeignOrDamagedFilesAreIgnored)
{
    testkit::UserFolders folders;
    const SyntheticSong s = twoVTrackSong();
    const std::shared_ptr<WaveformBuilder> builder = makeWaveformBuilder();
    const WaveformBuilder::Waves good{{"1-1", TrackWave{0, {1, 2}}}, {"2-3", TrackWave{0, {3}}}};
    const QByteArray goodBytes = WaveformBuilder::encodeCache(good);

    const auto plist = [](std::vector<std::pair<QString, PlistValue>> entries) {
        return BinaryPlist::encode(PlistValue::dictionary(std::move(entries)));
    };
    const auto wave = [](PlistValue first, PlistValue bins) {
        return PlistValue::dictionary({{"first", std::move(first)}, {"bins", std::move(bins)}});
    };
    const struct {
        const char* what;
        QByteArray bytes;
    } rows[] = {
        {"a V-Track missing", WaveformBuilder::encodeCache({{"1-1", TrackWave{0, {1}}}})},
        {"a V-Track too many", WaveformBuilder::encodeCache({{"1-1", {}}, {"2-3", {}}, {"4-4", {}}})},
        {"not a property list", QByteArray("<?xml version=\"1.0\"?><plist><dict/></plist>")},
        {"empty", QByteArray()},
        {"cut short", goodBytes.left(goodBytes.size() - 5)},
        {"bins as an integer", plist({{"1-1", wave(PlistValue::fromInteger(0), PlistValue::fromInteger(3))},
                                      {"2-3", wave(PlistValue::fromInteger(0), PlistValue::fromData("x"))}})},
        {"first missing", plist({{"1-1", PlistValue::dictionary({{"bins", PlistValue::fromData("x")}})},
                                 {"2-3", wave(PlistValue::fromInteger(0), PlistValue::fromData("x"))}})},
        {"top level not a dictionary", BinaryPlist::encode(PlistValue::fromData("abc"))},
    };
    QDir().mkpath(WaveformBuilder::folder());
    for (const auto& row : rows) {
        SCOPED_TRACE(row.what);
        QFile file(WaveformBuilder::cacheURL(s.project));
        ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
        file.write(row.bytes);
        file.close();
        EXPECT_FALSE(builder->loadCache(s.project));
    }
    // And a rebuild replaces it.
    builder->saveCache(good, s.project);
    EXPECT_EQ(builder->loadCache(s.project), good);
}

// The cache is opened without waiting and read only when it is a regular
// file no larger than the song's overviews can make: a FIFO, a socket or a
// gigabyte of junk in its place costs nothing, and saving replaces it.
TEST(WaveformCache, WhatIsNoCacheInItsPlaceIsPassedOverAtOnce)
{
    testkit::UserFolders folders;
    const SyntheticSong s = twoVTrackSong();
    const std::shared_ptr<WaveformBuilder> builder = makeWaveformBuilder();
    WaveformBuilder::Waves waves;
    for (const AudioTrack& track : s.project.tracks)
        waves[track.id()] = builder->build(*s.image, s.project, track, {});
    const QString path = WaveformBuilder::cacheURL(s.project);
    const struct {
        const char* what;
        std::function<void(const QString&)> plant;
    } rows[] = {
        {"FIFO", testkit::makeFifo},
        {"socket", testkit::makeSocketNode},
        {"a gigabyte of junk", [](const QString& p) { testkit::makeSparseFile(p, (std::int64_t{1} << 30) - 1); }},
    };
    QDir().mkpath(WaveformBuilder::folder());
    for (const auto& row : rows) {
        SCOPED_TRACE(row.what);
        QFile::remove(path);
        row.plant(path);
        std::optional<WaveformBuilder::Waves> loaded;
        ASSERT_TRUE(testkit::endsWithoutWaitingOn(path, [&] { loaded = builder->loadCache(s.project); }));
        EXPECT_FALSE(loaded);
        const std::int64_t growth = testkit::peakMemoryGrowth([&] {
            if (builder->loadCache(s.project))
                throw std::runtime_error("loaded");
        });
        EXPECT_GE(growth, 0);
        EXPECT_LT(growth, (std::int64_t{16} << 20) + testkit::kSanitizerMemorySlack);
        builder->saveCache(waves, s.project);
        EXPECT_EQ(builder->loadCache(s.project), waves);
    }
}

TEST(WaveformCache, CancelledBuildIsNeverSaved)
{
    testkit::UserFolders folders;
    const SyntheticSong s = SongBuilder(0)
                                .take(1, randomTakePayload(2, 3))
                                .event({1, 1, 0, 4096, 0, 1})
                                .event({2, 1, 0, 100, 0, 1})
                                .build();
    const std::shared_ptr<WaveformBuilder> builder = makeWaveformBuilder();
    WaveformBuilder::Waves waves;
    waves["1-1"] = builder->build(*s.image, s.project, s.project.tracks[0], [] { return true; });
    waves["2-1"] = builder->build(*s.image, s.project, s.project.tracks[1], {});
    EXPECT_TRUE(std::all_of(waves["1-1"].bins.begin(), waves["1-1"].bins.end(), [](auto b) { return b == 0; }));
    builder->saveCache(waves, s.project);
    EXPECT_FALSE(QFile::exists(WaveformBuilder::cacheURL(s.project)));

    // Built again to the end, the same V-Track may be saved.
    waves["1-1"] = builder->build(*s.image, s.project, s.project.tracks[0], {});
    builder->saveCache(waves, s.project);
    EXPECT_EQ(builder->loadCache(s.project), waves);
}

} // namespace
} // namespace tapegrove

#include "playback/waveform_builder.h"

#include "playback/binary_plist.h"
#include "render/track_decoder.h"
#include "testing/damaged_backups.h"
#include "testing/non_regular_files.h"
#include "testing/synthetic_song.h"
#include "testing/user_folders.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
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

// The samples one block of an MT1 take holds.
constexpr std::int64_t kOneBlock = 2048 * 16;

// A damaged backup at 44.1 kHz in MT1: 16 takes of one block each, and an
// event list in which each of `vtracks` V-Tracks (1-1 to 16-1, then 1-2 ...)
// plays the take numbered as its track from frame 2^31 x (track - 1) to the
// furthest end a list can give, 2^36 - 16, on no sound past the first block.
SyntheticSong claimingDays(int vtracks)
{
    SongBuilder builder(0, 1);
    for (int take = 1; take <= 16; ++take)
        builder.take(take, randomTakePayload(1, static_cast<std::uint32_t>(take)));
    for (int i = 0; i < vtracks; ++i) {
        const int track = i % 16 + 1;
        builder.event({track, i / 16 + 1, static_cast<std::uint32_t>(track - 1) << 27, 0xFFFFFFFFu, 0,
                       static_cast<std::uint16_t>(track)});
    }
    return builder.build();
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

// How coarse a song's bins are: the normal 50 a second for every song a
// recorder can hold, and coarser only as far as keeps all its overviews
// within the fixed bound, however long its V-Tracks claim to be.
TEST(WaveformBuilder, ResolutionStaysNormalUntilTheSongsBinsPassTheBound)
{
    const std::int64_t days = std::int64_t{1} << 36; // the longest event list claim
    const auto song = [](int rate, int vtracks, std::int64_t start, std::int64_t end) {
        MusicProject project;
        project.sampleRate = rate;
        for (int i = 0; i < vtracks; ++i)
            project.tracks.push_back(trackWith({takeEvent(start, end, 0)}, i + 1));
        return project;
    };
    const struct {
        const char* what;
        MusicProject project;
        std::int64_t samplesPerBin;
    } rows[] = {
        {"ten minutes on 16 V-Tracks", song(44100, 16, 0, 600 * 44100), 882},
        {"256 V-Tracks of a 10-minute song", song(48000, 256, 0, std::int64_t{600} * 48000), 960},
        {"one V-Track across the whole day", song(32000, 1, 0, std::int64_t{86400} * 32000), 640},
        {"bins of the bound exactly", song(44100, 1, 882, (WaveformBuilder::maxSongBins + 1) * 882), 882},
        {"one bin past the bound", song(44100, 1, 0, (WaveformBuilder::maxSongBins + 1) * 882), 2 * 882},
        {"16 V-Tracks claiming 2^36 frames", song(44100, 16, 0, days), 149 * 882},
        {"256 V-Tracks claiming 2^36 frames", song(48000, 256, 0, days), 2185 * 960},
        {"a claim starting days out", song(48000, 4, days - 48000 * 60, days), 960},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.what);
        const std::int64_t s = WaveformBuilder::samplesPerBin(row.project);
        EXPECT_EQ(s, row.samplesPerBin);
        std::int64_t bins = 0;
        for (const AudioTrack& track : row.project.tracks)
            bins += WaveformBuilder::binCount(track.start(), track.end(), s);
        EXPECT_LE(bins, WaveformBuilder::maxSongBins);
    }
}

// A damaged event list claims 2^36 frames on each of 16 V-Tracks whose takes
// hold one block: the overviews still span every claim, at coarser bins, and
// together stay within the fixed bound; each shows its block where the list
// places it, as the overview of that block alone at the same bins would.
TEST(WaveformBuilder, EventListsClaimingDaysGiveBoundedOverviews)
{
    const SyntheticSong s = claimingDays(16);
    const std::int64_t bin = WaveformBuilder::samplesPerBin(s.project);
    EXPECT_GT(bin, 882);
    const std::shared_ptr<WaveformBuilder> builder = makeWaveformBuilder();
    std::int64_t total = 0;
    for (const AudioTrack& track : s.project.tracks) {
        SCOPED_TRACE(track.id().toStdString());
        const TrackWave wave = builder->build(*s.image, s.project, track, {});
        ASSERT_LE(static_cast<std::int64_t>(wave.bins.size()), WaveformBuilder::maxSongBins);
        total += static_cast<std::int64_t>(wave.bins.size());
        EXPECT_EQ(wave.first, track.start() / bin);
        EXPECT_EQ(wave.first + static_cast<std::int64_t>(wave.bins.size()), (track.end() - 1) / bin + 1);

        AudioEvent held = track.events.front();
        held.end = held.start + kOneBlock;
        const TrackWave block = referenceWave(*s.image, s.project, trackWith({held}, track.track));
        ASSERT_FALSE(block.bins.empty());
        EXPECT_GT(*std::max_element(block.bins.begin(), block.bins.end()), 0);
        TrackWave expected{wave.first, std::vector<std::uint8_t>(wave.bins.size(), 0)};
        std::copy(block.bins.begin(), block.bins.end(), expected.bins.begin() + (block.first - wave.first));
        EXPECT_EQ(wave, expected);
    }
    EXPECT_LE(total, WaveformBuilder::maxSongBins);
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
// file no larger than any song's overviews can make: a FIFO, a socket or a
// gigabyte of junk in its place costs nothing, even for a song whose event
// lists claim days on all 256 V-Tracks, and saving replaces it.
TEST(WaveformCache, WhatIsNoCacheInItsPlaceIsPassedOverAtOnce)
{
    testkit::UserFolders folders;
    const struct {
        const char* what;
        std::function<void(const QString&)> plant;
    } rows[] = {
        {"FIFO", testkit::makeFifo},
        {"socket", testkit::makeSocketNode},
        {"a gigabyte of junk", [](const QString& p) { testkit::makeSparseFile(p, (std::int64_t{1} << 30) - 1); }},
    };
    QDir().mkpath(WaveformBuilder::folder());
    for (const SyntheticSong& s : {twoVTrackSong(), claimingDays(256)}) {
        SCOPED_TRACE(s.project.tracks.size());
        const std::shared_ptr<WaveformBuilder> builder = makeWaveformBuilder();
        WaveformBuilder::Waves waves;
        for (const AudioTrack& track : s.project.tracks)
            waves[track.id()] = TrackWave{track.start(), {7}};
        const QString path = WaveformBuilder::cacheURL(s.project);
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
}

// Selecting a song reads its cache on the window's thread. For the song of
// days-long claims on 16 V-Tracks the file stays within the fixed figure,
// reads back equal, and reading it takes memory in proportion to that
// figure alone.
TEST(WaveformCache, OverviewsOfClaimsOfDaysMakeABoundedCache)
{
    testkit::UserFolders folders;
    const SyntheticSong s = claimingDays(16);
    const std::shared_ptr<WaveformBuilder> builder = makeWaveformBuilder();
    WaveformBuilder::Waves waves;
    for (const AudioTrack& track : s.project.tracks) {
        waves[track.id()] = builder->build(*s.image, s.project, track, {});
        ASSERT_LE(static_cast<std::int64_t>(waves[track.id()].bins.size()), WaveformBuilder::maxSongBins);
    }
    builder->saveCache(waves, s.project);
    const QString path = WaveformBuilder::cacheURL(s.project);
    EXPECT_LE(QFileInfo(path).size(), WaveformBuilder::maxCacheBytes);
    EXPECT_EQ(builder->loadCache(s.project), waves);
    const std::int64_t growth = testkit::peakMemoryGrowth([&] {
        if (!builder->loadCache(s.project))
            throw std::runtime_error("not loaded");
    });
    EXPECT_GE(growth, 0);
    EXPECT_LT(growth, 4 * WaveformBuilder::maxCacheBytes + testkit::kSanitizerMemorySlack);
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

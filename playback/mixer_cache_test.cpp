/*
 * Drives MixerCache::prepare end to end on synthetic songs from SongBuilder, each test under its
 * own temporary cache root. A first preparation must decode every V-Track with audio and report
 * each in song order. A second must reuse the stored pairs without writing. The tests then damage,
 * cut, replace or supersede pairs and check that only the affected V-Track is made again with the
 * decoder's samples. They also check that refusals, overlong V-Tracks, cancellation and clear
 * leave a folder the next run can use. The key's hashed bytes and the sidecar are checked with
 * python3's hashlib and, if present, jq.
 */
#include "playback/mixer_cache.h"

#include "base/errors.h"
#include "testing/error_text.h"
#include "testing/non_regular_files.h"
#include "testing/synthetic_song.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <cstring>
#include <limits>

namespace tapegrove {
namespace {

using testkit::randomTakePayload;
using testkit::SongBuilder;
using testkit::StoredEvent;
using testkit::SyntheticSong;
using testkit::takeEvent;

// One call of the progress callback, as prepare made it.
struct Report {
    int done;
    int total;
    QString trackID;
    bool reused;
};

struct CacheRun {
    MixerCache::Prepared prepared;
    std::vector<Report> reports;
};

// Runs one preparation and records every progress call in order, so tests can see which V-Tracks
// were reused.
CacheRun prepareSong(const SyntheticSong& song, const QString& root, const std::function<bool()>& cancelled = {})
{
    CacheRun run;
    run.prepared = MixerCache::prepare(*song.image, song.project, root, cancelled,
                                       [&](int done, int total, const QString& id, bool reused) {
                                           run.reports.push_back({done, total, id, reused});
                                       });
    return run;
}

// Two V-Tracks of track 1 and one of track 3, from two takes of two blocks.
// Stored event positions count 16 samples: 1-1 plays [160, 4800).
SyntheticSong threeTrackSong(std::uint8_t mode = 0)
{
    return SongBuilder(mode)
        .take(1, randomTakePayload(2, 11))
        .take(2, randomTakePayload(2, 12))
        .event({1, 1, 10, 300, 0, 1})
        .event({1, 2, 125, 560, 20, 2})
        .event({3, 2, 0, 250, 1, 1})
        .build();
}

std::vector<float> decodedSamples(const SyntheticSong& song, const AudioEvent& event)
{
    // The take as decoded 16-bit little-endian samples; each sample i is bytes 2i and 2i + 1,
    // scaled by 1/32768 to match the float cache. Only the stretch from the event's offset, end −
    // start samples long, is kept.
    const QByteArray bytes = song.decodedTake(event.take);
    std::vector<float> samples;
    for (std::int64_t i = event.offset; i < event.offset + event.end - event.start; ++i)
        samples.push_back(
            static_cast<float>(static_cast<std::int16_t>(static_cast<std::uint8_t>(bytes[2 * i])
                                                         | static_cast<std::uint8_t>(bytes[2 * i + 1]) << 8))
            / 32768.0f);
    return samples;
}

std::vector<float> samplesOf(const CachedMixAudio& audio)
{
    std::vector<float> samples(std::size_t(audio.sampleCount()));
    // Reads the whole cached stretch from its origin; a short file would fail this expectation.
    EXPECT_TRUE(audio.read(audio.entry().origin, audio.sampleCount(), samples.data()));
    return samples;
}

QStringList filesIn(const QString& folder)
{
    // Hidden files are listed too, so a leftover dot-named temporary would be seen.
    return QDir(folder).entryList(QDir::Files | QDir::Hidden, QDir::Name);
}

TEST(MixerCache, FirstPreparationDecodesTheSecondReusesWithoutWriting)
{
    QTemporaryDir root;
    const SyntheticSong song = threeTrackSong();
    const CacheRun first = prepareSong(song, root.path());
    // The first run rebuilds all three V-Tracks and reports them in song order, with done counting
    // 1, 2, 3 out of 3.
    ASSERT_EQ(first.reports.size(), 3u);
    for (std::size_t i = 0; i < 3; ++i) {
        EXPECT_EQ(first.reports[i].done, int(i) + 1);
        EXPECT_EQ(first.reports[i].total, 3);
        EXPECT_FALSE(first.reports[i].reused);
    }
    EXPECT_EQ(first.reports[0].trackID, QStringLiteral("1-1"));
    EXPECT_EQ(first.reports[2].trackID, QStringLiteral("3-2"));

    // The cached samples are the decoder's, placed from the V-Track's start.
    const AudioTrack& track = song.project.tracks[0];
    const CachedMixAudio& audio = first.prepared.audio.at(track.id());
    const std::vector<float> expected = decodedSamples(song, track.events[0]);
    ASSERT_EQ(audio.sampleCount(), std::int64_t(expected.size()));
    // Stored start 10 × 16 = 160, so frame 159 is silence, frames 160 to 4799 are the decoded
    // samples and 4800 is past the end.
    EXPECT_EQ(audio.entry().origin, 160);
    EXPECT_EQ(audio.sample(159), 0.0f);
    EXPECT_EQ(audio.sample(160), expected.front());
    EXPECT_EQ(audio.sample(4799), expected.back());
    EXPECT_EQ(audio.sample(4800), 0.0f);
    EXPECT_EQ(samplesOf(audio), expected);

    const QString folder = MixerCache::folder(*song.image, song.project, root.path());
    const QStringList written = filesIn(folder);
    // Three V-Tracks, each a .f32 sample file and a .json sidecar.
    EXPECT_EQ(written.size(), 6) << written.join(QLatin1Char(' ')).toStdString();
    std::map<QString, QDateTime> times;
    for (const QString& name : written)
        times[name] = QFileInfo(folder + QLatin1Char('/') + name).lastModified();

    const CacheRun second = prepareSong(song, root.path());
    ASSERT_EQ(second.reports.size(), 3u);
    for (const Report& report : second.reports)
        EXPECT_TRUE(report.reused) << report.trackID.toStdString();
    // Reuse must write nothing: the same names and untouched modification times.
    EXPECT_EQ(filesIn(folder), written);
    for (const QString& name : written)
        EXPECT_EQ(QFileInfo(folder + QLatin1Char('/') + name).lastModified(), times[name]);
    EXPECT_EQ(samplesOf(second.prepared.audio.at(track.id())), expected);
}

TEST(MixerCache, KeyAndSidecarAsAnIndependentHashAndJsonReaderSeeThem)
{
    QTemporaryDir root;
    const SyntheticSong song = threeTrackSong();
    const AudioTrack& track = song.project.tracks[1]; // 1-2
    // The bytes the key hashes for 1-2: version, image digest, project id, track id, rate 48000,
    // mode 0, then its events as sorted-key JSON. Stored 125, 560 and 20 become samples 2000, 8960
    // and 320.
    const QByteArray text = "v1|" + song.image->digest().toUtf8() + "|" + song.project.id.toUtf8() + "|1-2|48000|0|"
                            + "[{\"end\":8960,\"offset\":320,\"start\":2000,\"take\":\"TAKE0002\"}]";
    QProcess python;
    // An independent SHA-256 of the same bytes; this test needs python3 at that path.
    python.start(QStringLiteral("/usr/bin/python3"),
                 {QStringLiteral("-c"),
                  QStringLiteral("import hashlib,sys; print(hashlib.sha256(sys.stdin.buffer.read()).hexdigest())")});
    ASSERT_TRUE(python.waitForStarted());
    python.write(text);
    python.closeWriteChannel();
    ASSERT_TRUE(python.waitForFinished());
    EXPECT_EQ(MixerCache::key(*song.image, song.project, track), QString::fromLatin1(python.readAll().trimmed()));

    prepareSong(song, root.path());
    const QString base = MixerCache::folder(*song.image, song.project, root.path()) + QLatin1Char('/')
                         + MixerCache::key(*song.image, song.project, track);
    QFile sidecar(base + QStringLiteral(".json"));
    ASSERT_TRUE(sidecar.open(QIODevice::ReadOnly));
    const QByteArray json = sidecar.readAll();
    // The writer's field order puts version first and key second.
    EXPECT_TRUE(json.startsWith("{\"version\":1,\"key\":\"")) << json.constData();
    QProcess jq;
    jq.start(QStringLiteral("jq"),
             {QStringLiteral("-r"), QStringLiteral("[.trackID,.sampleRate,.origin,.frames,(.pcmSHA256|length)]|@tsv")});
    // jq is optional, so its absence skips only the sidecar half of the test.
    if (!jq.waitForStarted())
        GTEST_SKIP() << "jq is not installed";
    jq.write(json);
    jq.closeWriteChannel();
    ASSERT_TRUE(jq.waitForFinished());
    // Origin 2000 and frames 8960 − 2000 = 6960; the digest is 64 hexadecimal characters.
    EXPECT_EQ(jq.readAll().trimmed(), QByteArray("1-2\t48000\t2000\t6960\t64"));
}

// Each kind of damage to a stored pair leads to a rebuild with the right samples.
TEST(MixerCache, DamagedPairsAreRebuilt)
{
    struct Case {
        const char* name;
        std::function<void(const QString& base)> damage;
    };
    // Reads the whole file, applies the change and writes it back truncated, so a shortened result
    // really shrinks the file.
    const auto rewrite = [](const QString& path, const std::function<void(QByteArray&)>& change) {
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::ReadOnly));
        QByteArray bytes = file.readAll();
        file.close();
        change(bytes);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
        file.write(bytes);
    };
    // Each case trips a different reuse check: the size, the samples' digest, the version, an
    // unreadable sidecar, unparsable JSON or no sample file.
    const std::vector<Case> cases = {
        {"samples one byte short", [&](const QString& b) { rewrite(b + ".f32", [](QByteArray& x) { x.chop(1); }); }},
        {"a changed sample byte",
         [&](const QString& b) { rewrite(b + ".f32", [](QByteArray& x) { x[17] = char(x[17] ^ 0x40); }); }},
        {"sidecar of version 2",
         [&](const QString& b) {
             rewrite(b + ".json", [](QByteArray& x) { x.replace("\"version\":1", "\"version\":2"); });
         }},
        {"sidecar missing", [](const QString& b) { QFile::remove(b + ".json"); }},
        {"sidecar not JSON",
         [&](const QString& b) { rewrite(b + ".json", [](QByteArray& x) { x = "{\"version\":"; }); }},
        {"samples missing", [](const QString& b) { QFile::remove(b + ".f32"); }},
    };
    const SyntheticSong song = threeTrackSong();
    const AudioTrack& track = song.project.tracks[0];
    const std::vector<float> expected = decodedSamples(song, track.events[0]);
    // A fresh root per case, so each starts from one clean preparation.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        QTemporaryDir root;
        prepareSong(song, root.path());
        const QString base = MixerCache::folder(*song.image, song.project, root.path()) + QLatin1Char('/')
                             + MixerCache::key(*song.image, song.project, track);
        c.damage(base);
        const CacheRun again = prepareSong(song, root.path());
        ASSERT_EQ(again.reports.size(), 3u);
        // Only the damaged first V-Track is made again; the second's pair is untouched and reused.
        EXPECT_FALSE(again.reports[0].reused);
        EXPECT_TRUE(again.reports[1].reused);
        const CachedMixAudio& audio = again.prepared.audio.at(track.id());
        ASSERT_EQ(audio.sampleCount(), std::int64_t(expected.size()));
        EXPECT_EQ(samplesOf(audio), expected);
        // The rebuilt sample file is back to four bytes per sample.
        EXPECT_EQ(QFileInfo(base + ".f32").size(), std::int64_t(expected.size()) * 4);
        // After the rebuild the pair passes every check again.
        EXPECT_TRUE(prepareSong(song, root.path()).reports[0].reused);
    }
}

// A sample file cut short while it is in use (another program, a disk
// cleaner): reads past the cut say so and give silence, nothing crashes, and
// the next preparation makes the pair again.
TEST(MixerCache, ASampleFileCutShortInUseReadsAsSilenceAndIsRebuilt)
{
    QTemporaryDir root;
    const SyntheticSong song = threeTrackSong();
    const AudioTrack& track = song.project.tracks[0]; // [160, 4800)
    const std::vector<float> expected = decodedSamples(song, track.events[0]);
    const QString path = MixerCache::folder(*song.image, song.project, root.path()) + QLatin1Char('/')
                         + MixerCache::key(*song.image, song.project, track) + QStringLiteral(".f32");
    const struct {
        const char* name;
        std::int64_t bytes;
    } cases[] = {{"cut to nothing", 0}, {"cut after 2000 samples", 8000}, {"cut inside sample 2000", 8003}};
    CacheRun run = prepareSong(song, root.path());
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // A copy holding the file open from the latest preparation; `run` is replaced at the end
        // of each case, so each case cuts the freshly rebuilt pair.
        const CachedMixAudio audio = run.prepared.audio.at(track.id());
        ASSERT_TRUE(QFile::resize(path, c.bytes));
        std::vector<float> block(1000, 42.0f);
        // Before the cut the samples are still there.
        EXPECT_EQ(audio.read(160, 1000, block.data()), c.bytes >= 4000);
        if (c.bytes >= 4000) {
            EXPECT_EQ(block, std::vector<float>(expected.begin(), expected.begin() + 1000));
        }
        // Across the cut: refused, and silent.
        block.assign(block.size(), 42.0f);
        // Frames 1660 to 2659 need bytes 6000 to 10000, past every cut. A short read zeroes the
        // whole stretch it asked for, including the part before the cut.
        EXPECT_FALSE(audio.read(160 + 1500, 1000, block.data()));
        EXPECT_EQ(block, std::vector<float>(1000, 0.0f));
        EXPECT_EQ(audio.sample(160 + 3000), 0.0f);
        // Outside the cached stretch nothing is read.
        block.assign(block.size(), 42.0f);
        // Frames −900 to 99 all lie before origin 160, so nothing is read from the file and the
        // read succeeds.
        EXPECT_TRUE(audio.read(-900, 1000, block.data()));
        EXPECT_EQ(block, std::vector<float>(1000, 0.0f));

        // The shortened file fails the size check, so the first V-Track is rebuilt to its full
        // length and the others are reused.
        run = prepareSong(song, root.path());
        EXPECT_FALSE(run.reports[0].reused);
        EXPECT_TRUE(run.reports[1].reused);
        EXPECT_EQ(samplesOf(run.prepared.audio.at(track.id())), expected);
        EXPECT_EQ(QFileInfo(path).size(), std::int64_t(expected.size()) * 4);
    }
}

// What lies in a pair's place is opened without waiting and read only when
// it is a regular file of a sensible size; anything else is made again.
TEST(MixerCache, WhatIsNoPairInAPairsPlaceIsRebuiltWithoutWaiting)
{
    const SyntheticSong song = threeTrackSong();
    const AudioTrack& track = song.project.tracks[0];
    const std::vector<float> expected = decodedSamples(song, track.events[0]);
    const struct {
        const char* name;
        const char* suffix;
        std::function<void(const QString&)> plant;
    } cases[] = {
        {"FIFO as the sidecar", ".json", testkit::makeFifo},
        {"FIFO as the samples", ".f32", testkit::makeFifo},
        {"socket as the sidecar", ".json", testkit::makeSocketNode},
        {"a gigabyte as the sidecar", ".json",
         [](const QString& path) { testkit::makeSparseFile(path, std::int64_t{1} << 30); }},
        {"FIFO among the sidecars of the folder", "",
         [](const QString& base) {
             QFile::remove(base + QStringLiteral(".f32"));
             testkit::makeFifo(QFileInfo(base).dir().filePath(QStringLiteral("stray.json")));
         }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        QTemporaryDir root;
        prepareSong(song, root.path());
        const QString base = MixerCache::folder(*song.image, song.project, root.path()) + QLatin1Char('/')
                             + MixerCache::key(*song.image, song.project, track);
        const QString path = base + QLatin1String(c.suffix);
        // For a planted pair file, the real one is removed first so the node can take its name.
        // With no suffix, `path` is the base and the planter removes the samples itself.
        if (*c.suffix)
            QFile::remove(path);
        c.plant(path);
        // The node the preparation must not wait on: the planted file, or the stray sidecar.
        const QString fifo = *c.suffix ? path : QFileInfo(base).dir().filePath(QStringLiteral("stray.json"));
        CacheRun again;
        ASSERT_TRUE(testkit::endsWithoutWaitingOn(fifo, [&] { again = prepareSong(song, root.path()); }));
        ASSERT_EQ(again.reports.size(), 3u);
        EXPECT_FALSE(again.reports[0].reused);
        EXPECT_EQ(samplesOf(again.prepared.audio.at(track.id())), expected);
        // The rebuild leaves a regular sidecar and a full-size sample file, and the next run
        // reuses them.
        EXPECT_TRUE(QFileInfo(base + QStringLiteral(".json")).isFile());
        EXPECT_EQ(QFileInfo(base + QStringLiteral(".f32")).size(), std::int64_t(expected.size()) * 4);
        EXPECT_TRUE(prepareSong(song, root.path()).reports[0].reused);
    }
}

TEST(MixerCache, ChangedEventsGiveANewPairAndTheSupersededOneGoes)
{
    QTemporaryDir root;
    SyntheticSong song = threeTrackSong();
    const CacheRun first = prepareSong(song, root.path());
    // The old samples stay readable to whoever has them open while they are replaced.
    const CachedMixAudio old = first.prepared.audio.at(QStringLiteral("1-1"));
    const float oldFirst = old.sample(160);
    const QString oldKey = MixerCache::key(*song.image, song.project, song.project.tracks[0]);

    // Cutting 1-1's end from 4800 to 4000 changes its key.
    song.project.tracks[0].events[0].end = 4000;
    const QString newKey = MixerCache::key(*song.image, song.project, song.project.tracks[0]);
    EXPECT_NE(newKey, oldKey);
    const CacheRun second = prepareSong(song, root.path());
    EXPECT_FALSE(second.reports[0].reused);
    EXPECT_TRUE(second.reports[1].reused);
    const QStringList files = filesIn(MixerCache::folder(*song.image, song.project, root.path()));
    EXPECT_TRUE(files.contains(newKey + QStringLiteral(".f32")));
    EXPECT_FALSE(files.contains(oldKey + QStringLiteral(".f32")));
    EXPECT_FALSE(files.contains(oldKey + QStringLiteral(".json")));
    // The new pair replaced the old one, so still three pairs.
    EXPECT_EQ(files.size(), 6);
    // The old pair's file was removed while open; the open copy still reads its samples.
    EXPECT_EQ(old.sample(160), oldFirst);
    // 4000 − 160 = 3840 samples in the new pair.
    EXPECT_EQ(second.prepared.audio.at(QStringLiteral("1-1")).sampleCount(), 4000 - 160);
}

TEST(MixerCache, RefusesWhatCannotBeCached)
{
    QTemporaryDir root;
    struct Case {
        const char* name;
        std::function<SyntheticSong()> song;
        QString message;
    };
    // One V-Track on a take of two blocks, its first event changed as given.
    const auto withEvent = [](std::uint8_t mode, AudioEvent event) {
        return [=] {
            SyntheticSong song = SongBuilder(mode).take(1, randomTakePayload(2, 5)).event({1, 1, 0, 10, 0, 1}).build();
            song.project.tracks[0].events[0] = event;
            return song;
        };
    };
    const std::vector<Case> cases = {
        {"unsupported mode",
         [] {
             // Mode 3 is refused before anything else is checked.
             return SongBuilder(3).take(1, randomTakePayload(1, 5)).event({1, 1, 0, 10, 0, 1}).build();
         },
         QStringLiteral("Modo de áudio não suportado pelo mixer.")},
        {"missing take", withEvent(0, takeEvent(0, 10, 0, 7)), QStringLiteral("Take ausente no mixer: TAKE0007.")},
        // MT2: two blocks hold 2 × 2730 × 16 = 87360 samples.
        {"MT2 take exactly used", withEvent(1, takeEvent(0, 87360, 0, 1)), QString()},
        {"MT2 take one short", withEvent(1, takeEvent(0, 87361, 0, 1)),
         QStringLiteral("Take incompleto no mixer: TAKE0001.")},
        {"MT1 take exactly used", withEvent(0, takeEvent(5, 65541, 0, 1)), QString()},
        {"MT1 offset past the take", withEvent(0, takeEvent(0, 65536, 1, 1)),
         QStringLiteral("Take incompleto no mixer: TAKE0001.")},
        {"damaged V-Track",
         [] {
             SongBuilder builder(0);
             builder.take(1, randomTakePayload(2, 5)).event({3, 2, 0, 3000, 0, 1});
             // Marks one sector inside take 1's payload as bad, so the damage check rejects
             // V-Track 3-2 after its take has passed.
             return builder.badSectors({builder.payloadOffset(1) / 2048 + 3}).build();
         },
         QStringLiteral("A V-Track 3-2 contém dados danificados; o cache não foi criado.")},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const SyntheticSong song = c.song();
        EXPECT_EQ(testkit::errorOf([&] { prepareSong(song, root.path()); }), c.message);
    }
}

TEST(MixerCache, AnImpossiblyLongVTrackIsLeftOutAndTheRestIsCached)
{
    QTemporaryDir root;
    SyntheticSong song = threeTrackSong();
    // Damaged event data: the second event lies beyond any recording.
    song.project.tracks[1].events.push_back(takeEvent(std::int64_t{1} << 40, (std::int64_t{1} << 40) + 10, 0, 2));
    const CacheRun run = prepareSong(song, root.path());
    EXPECT_EQ(run.prepared.audio.count(QStringLiteral("1-2")), 0u);
    EXPECT_EQ(run.prepared.audio.size(), 2u);
    ASSERT_EQ(run.prepared.skipped.size(), 1);
    EXPECT_EQ(run.prepared.skipped[0],
              QStringLiteral("A V-Track 1-2 é longa demais para o mixer e ficou em silêncio."));
    // Only the two other V-Tracks were cached, as two pairs.
    EXPECT_EQ(filesIn(MixerCache::folder(*song.image, song.project, root.path())).size(), 4);

    // An event whose offset and length overflow is a short take, not a crash.
    song.project.tracks[0].events[0].offset = std::numeric_limits<std::int64_t>::max() - 10;
    EXPECT_EQ(testkit::errorOf([&] { prepareSong(song, root.path()); }),
              QStringLiteral("Take incompleto no mixer: TAKE0001."));
}

TEST(MixerCache, CancellationLeavesNoPartialFile)
{
    const SyntheticSong song = threeTrackSong();
    // The flag is polled before each V-Track, after each decoding and at the
    // end: cancelling at each of those points in turn.
    for (int polls = 1; polls <= 7; ++polls) {
        SCOPED_TRACE(polls);
        QTemporaryDir root;
        int asked = 0;
        EXPECT_THROW(prepareSong(song, root.path(), [&] { return ++asked >= polls; }), CancellationError);
        const QStringList files = filesIn(MixerCache::folder(*song.image, song.project, root.path()));
        for (const QString& name : files) {
            // No dot-named temporary may survive, and every sample file must have its sidecar.
            EXPECT_FALSE(name.startsWith(QLatin1Char('.'))) << name.toStdString();
            if (name.endsWith(QStringLiteral(".f32"))) {
                EXPECT_TRUE(files.contains(name.chopped(4) + QStringLiteral(".json"))) << name.toStdString();
            }
        }
        // What was finished is reused.
        const CacheRun after = prepareSong(song, root.path());
        int reused = 0;
        for (const Report& report : after.reports)
            reused += report.reused;
        // Every finished pair is reused on the next run, and only those.
        EXPECT_EQ(reused, int(files.size() / 2));
    }
}

TEST(MixerCache, ClearRemovesTheSongFolderAndIgnoresAMissingOne)
{
    QTemporaryDir root;
    const SyntheticSong song = threeTrackSong();
    // Clearing a song with no folder yet must not throw.
    MixerCache::clear(*song.image, song.project, root.path());
    prepareSong(song, root.path());
    const QString folder = MixerCache::folder(*song.image, song.project, root.path());
    ASSERT_TRUE(QFileInfo::exists(folder));
    MixerCache::clear(*song.image, song.project, root.path());
    EXPECT_FALSE(QFileInfo::exists(folder));
    // Only the song's folder goes; the cache root stays.
    EXPECT_TRUE(QFileInfo::exists(root.path()));
}

} // namespace
} // namespace tapegrove

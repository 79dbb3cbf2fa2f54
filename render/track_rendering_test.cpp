#include "render/audio_exporter.h"
#include "render/integrity.h"
#include "render/track_decoder.h"

#include "base/errors.h"
#include "testing/error_text.h"
#include "testing/synthetic_song.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>

namespace tapegrove {
namespace {

using testkit::errorOf;
using testkit::extremeGroup;
using testkit::randomTakePayload;
using testkit::SongBuilder;
using testkit::SyntheticSong;
using testkit::takeEvent;
using testkit::takeName;
using testkit::trackWith;

class TrackRenderingTest : public ::testing::TestWithParam<int> {
protected:
    int mode() const { return GetParam(); }
    int width() const { return mode() == 5 ? 3 : 2; }
    std::int64_t blockCapacity() const { return mode() == 1 ? 2730 * 16 : 2048 * 16; }

    SyntheticSong song(std::vector<std::int64_t> badTakeSectors = {}) const
    {
        SongBuilder builder(static_cast<std::uint8_t>(mode()));
        builder.take(1, randomTakePayload(2, 11)).take(2, randomTakePayload(1, 22));
        std::vector<std::int64_t> bad;
        for (const std::int64_t sector : badTakeSectors)
            bad.push_back(builder.payloadOffset(1) / 2048 + sector);
        builder.badSectors(bad);
        return builder.build();
    }

    // Samples [from, from + count) of a PCM buffer.
    QByteArray slice(QByteArrayView pcm, std::int64_t from, std::int64_t count) const
    {
        return pcm.toByteArray().mid(from * width(), count * width());
    }
    QByteArray silence(std::int64_t count) const { return QByteArray(count * width(), '\0'); }
};

TEST_P(TrackRenderingTest, PlacesEventsOnTheTimeline)
{
    const SyntheticSong s = song();
    const QByteArray take1 = s.decodedTake(takeName(1));
    const QByteArray take2 = s.decodedTake(takeName(2));
    const std::int64_t cap2 = blockCapacity();
    const AudioTrack track = trackWith({
        takeEvent(100, 1100, 50, 1),          // overlapped by the next event from 1000
        takeEvent(1000, 1500, 0, 2),          // the later event wins the overlap
        takeEvent(2000, 2500, 0, 9),          // missing take: silent
        takeEvent(3000, 3300, cap2 - 100, 2), // plays the take's last 100 samples, then silence
    });

    const RenderedTrack whole = AudioExporter::renderMono(*s.image, s.project, track, 0, 4000);
    ASSERT_EQ(whole.pcm().size(), 4000 * width());
    EXPECT_EQ(slice(whole.pcm(), 0, 100), silence(100));
    EXPECT_EQ(slice(whole.pcm(), 100, 900), slice(take1, 50, 900));
    EXPECT_EQ(slice(whole.pcm(), 1000, 500), slice(take2, 0, 500));
    EXPECT_EQ(slice(whole.pcm(), 1500, 1500), silence(1500));
    EXPECT_EQ(slice(whole.pcm(), 3000, 100), slice(take2, cap2 - 100, 100));
    EXPECT_EQ(slice(whole.pcm(), 3100, 900), silence(900));

    // A window from 500: the first event begins before it and is left out
    // whole; the last one's 100 playable samples run past its end, and it is
    // left out whole too.
    const RenderedTrack window = AudioExporter::renderMono(*s.image, s.project, track, 500, 2550);
    ASSERT_EQ(window.pcm().size(), 2550 * width());
    EXPECT_EQ(slice(window.pcm(), 0, 500), silence(500));
    EXPECT_EQ(slice(window.pcm(), 500, 500), slice(take2, 0, 500));
    EXPECT_EQ(slice(window.pcm(), 1000, 1550), silence(1550));
    // One sample more and those 100 samples fit.
    const RenderedTrack wider = AudioExporter::renderMono(*s.image, s.project, track, 500, 2600);
    EXPECT_EQ(slice(wider.pcm(), 2500, 100), slice(take2, cap2 - 100, 100));

    // A take that one event plays from its start (decoded straight into
    // place) follows the same window rules.
    const AudioTrack sole = trackWith({takeEvent(100, 1100, 0, 1)});
    const RenderedTrack inside = AudioExporter::renderMono(*s.image, s.project, sole, 0, 1100);
    EXPECT_EQ(inside.pcm().toByteArray(), silence(100) + slice(take1, 0, 1000));
    EXPECT_EQ(AudioExporter::renderMono(*s.image, s.project, sole, 200, 1000).pcm().toByteArray(), silence(1000));
    EXPECT_EQ(AudioExporter::renderMono(*s.image, s.project, sole, 0, 1099).pcm().toByteArray(), silence(1099));

    EXPECT_TRUE(AudioExporter::renderMono(*s.image, s.project, track, 0, 0).pcm().isEmpty());
    const RenderedTrack empty = AudioExporter::renderMono(*s.image, s.project, trackWith({}), 0, 300);
    EXPECT_EQ(empty.pcm().toByteArray(), silence(300));
    EXPECT_EQ(empty.clamped, 0);
}

// A take that one event plays from inside it is decoded straight into place
// too, its samples before the offset landing in front of the event: they must
// never show, nor clobber what an earlier event wrote there.
TEST_P(TrackRenderingTest, EventsFromInsideTheirTakeShowOnlyWhatTheyPlay)
{
    const SyntheticSong s = song();
    const QByteArray take1 = s.decodedTake(takeName(1));
    const QByteArray take2 = s.decodedTake(takeName(2));
    struct Case {
        const char* what;
        std::vector<AudioEvent> events;
        std::int64_t origin;
        std::int64_t frames;
        QByteArray expected;
    };
    const std::vector<Case> cases = {
        {"the take's start lands inside the window",
         {takeEvent(300, 800, 200, 2)},
         0,
         1000,
         silence(300) + slice(take2, 200, 500) + silence(200)},
        {"the take's start lands before the window",
         {takeEvent(100, 600, 250, 2)},
         100,
         600,
         slice(take2, 250, 500) + silence(100)},
        {"the offset reaches further back than the window is long",
         {takeEvent(0, 100, 5000, 2)},
         0,
         100,
         slice(take2, 5000, 100)},
        {"the samples before the offset fall on an earlier event",
         {takeEvent(0, 1000, 0, 1), takeEvent(1000, 1500, 800, 2)},
         0,
         1500,
         slice(take1, 0, 1000) + slice(take2, 800, 500)},
        {"an earlier event lies beyond the later one's start",
         {takeEvent(2000, 2100, 0, 1), takeEvent(500, 600, 400, 2)},
         0,
         2200,
         silence(500) + slice(take2, 400, 100) + silence(1400) + slice(take1, 0, 100) + silence(100)},
        {"a take that holds less than the offset", {takeEvent(10, 20, 3 * blockCapacity(), 2)}, 0, 30, silence(30)},
    };
    for (const Case& c : cases) {
        const RenderedTrack rendered =
            AudioExporter::renderMono(*s.image, s.project, trackWith(c.events), c.origin, c.frames);
        EXPECT_EQ(rendered.pcm().toByteArray(), c.expected) << c.what;
    }
}

TEST_P(TrackRenderingTest, SilencesUnreadableSectors)
{
    // Sectors 3 and 20 of take 1's payload (the second lies in its second block).
    const SyntheticSong s = song({3, 20});
    const QByteArray take1 = s.decodedTake(takeName(1));
    const std::int64_t length = 2 * blockCapacity();
    const AudioTrack track = trackWith({takeEvent(1000, 1000 + length, 0, 1)});
    const std::vector<DamageRange> damage = s.image->damage(s.project, track);
    ASSERT_EQ(damage.size(), 2u);

    const RenderedTrack rendered = AudioExporter::renderMono(*s.image, s.project, track, 1000, length);
    std::int64_t at = 0;
    for (const DamageRange& range : damage) {
        const std::int64_t lo = range.first - 1000;
        const std::int64_t hi = range.second - 1000;
        EXPECT_EQ(slice(rendered.pcm(), at, lo - at), slice(take1, at, lo - at));
        EXPECT_EQ(slice(rendered.pcm(), lo, hi - lo), silence(hi - lo));
        at = hi;
    }
    EXPECT_EQ(slice(rendered.pcm(), at, length - at), slice(take1, at, length - at));

    // Windows that start or end inside a range clip it (the event itself lies
    // outside them, so they are silent).
    const RenderedTrack starting = AudioExporter::renderMono(*s.image, s.project, track, damage[0].first + 10, 100);
    EXPECT_EQ(starting.pcm().toByteArray(), silence(100));
    const RenderedTrack ending = AudioExporter::renderMono(*s.image, s.project, track, 0, damage[0].first + 10);
    EXPECT_EQ(ending.pcm().toByteArray(), silence(damage[0].first + 10));
}

TEST_P(TrackRenderingTest, CountsEachTakesClampsOnce)
{
    const SyntheticSong s = song();
    // Three events on take 1; the farthest reach is 30000 + 5000.
    const AudioTrack track =
        trackWith({takeEvent(0, 1000, 0, 1), takeEvent(2000, 7000, 30000, 1), takeEvent(8000, 9000, 100, 1)});
    std::size_t clamped = 0;
    s.decodedTake(takeName(1), 35000, &clamped);
    const RenderedTrack rendered = AudioExporter::renderMono(*s.image, s.project, track, 0, 9000);
    EXPECT_EQ(rendered.clamped, static_cast<std::int64_t>(clamped));
}

TEST_P(TrackRenderingTest, SamplesAddScaledFloats)
{
    const SyntheticSong s = song();
    const AudioTrack track = trackWith({takeEvent(10, 2010, 0, 1)});
    const RenderedTrack pcm = AudioExporter::renderMono(*s.image, s.project, track, 0, 2100);
    std::vector<float> buffer(2200, 0.25f);
    TrackDecoder::samples(*s.image, s.project, track, 0, 2100, buffer);

    const float scale = mode() == 5 ? 1.0f / 8388608.0f : 1.0f / 32768.0f;
    for (std::int64_t i = 0; i < 2100; ++i) {
        const auto* b = reinterpret_cast<const std::uint8_t*>(pcm.data()) + i * width();
        std::int32_t value = mode() == 5 ? (b[0] | b[1] << 8 | b[2] << 16) : (b[0] | b[1] << 8);
        const std::int32_t signBit = mode() == 5 ? 0x800000 : 0x8000;
        if (value & signBit)
            value -= 2 * signBit;
        const float expected = value == 0 ? 0.25f : 0.25f + static_cast<float>(value) * scale;
        ASSERT_EQ(buffer[i], expected) << i;
    }
    EXPECT_EQ(buffer[2100], 0.25f); // beyond the window: untouched
}

TEST_P(TrackRenderingTest, FillSetsWhatSamplesAddsToSilence)
{
    const SyntheticSong s = song({3, 20});
    // Overlapping events, a damaged stretch and silence, over more than one chunk.
    const AudioTrack track =
        trackWith({takeEvent(10, 70000, 0, 1), takeEvent(60000, 90000, 5, 2), takeEvent(100000, 100010, 0, 9)});
    const std::int64_t frames = 140000;
    std::vector<float> added(frames + 1, 0.0f);
    TrackDecoder::samples(*s.image, s.project, track, 0, frames, added);

    std::vector<float> filled(frames + 1, 0.25f);
    std::vector<std::int64_t> progress;
    TrackDecoder::fill(*s.image, s.project, track, 0, frames, filled,
                       [&](std::int64_t done) { progress.push_back(done); });
    EXPECT_EQ(filled[frames], 0.25f); // beyond the window: untouched
    filled[frames] = 0.0f;
    EXPECT_TRUE(std::memcmp(filled.data(), added.data(), added.size() * sizeof(float)) == 0);
    ASSERT_FALSE(progress.empty());
    EXPECT_TRUE(std::is_sorted(progress.begin(), progress.end()));
    EXPECT_EQ(progress.back(), frames);

    std::vector<float> tooShort(10);
    EXPECT_EQ(errorOf([&] { TrackDecoder::fill(*s.image, s.project, track, 0, 11, tooShort); }),
              QStringLiteral("Buffer de amostras menor que o trecho pedido."));
}

TEST_P(TrackRenderingTest, FullScaleSamplesBecomeMinusOneAndAlmostOne)
{
    QByteArray payload = extremeGroup(mode(), true) + extremeGroup(mode(), false);
    payload.append(32768 - payload.size(), '\0');
    const SyntheticSong s = SongBuilder(static_cast<std::uint8_t>(mode())).take(1, payload).build();
    const AudioTrack track = trackWith({takeEvent(0, 32, 0, 1)});
    std::vector<float> buffer(32, 0.0f);
    TrackDecoder::samples(*s.image, s.project, track, 0, 32, buffer);
    const QByteArray pcm = AudioExporter::renderMono(*s.image, s.project, track, 0, 32).pcm().toByteArray();
    if (mode() == 5) {
        EXPECT_EQ(slice(pcm, 5, 1), QByteArray::fromHex("000080"));
        EXPECT_EQ(slice(pcm, 21, 1), QByteArray::fromHex("ffff7f"));
        EXPECT_EQ(buffer[21], 8388607.0f / 8388608.0f);
    } else {
        EXPECT_EQ(slice(pcm, 5, 1), QByteArray::fromHex("0080"));
        EXPECT_EQ(slice(pcm, 21, 1), QByteArray::fromHex("ff7f"));
        EXPECT_EQ(buffer[21], 32767.0f / 32768.0f);
    }
    EXPECT_EQ(buffer[5], -1.0f);
}

INSTANTIATE_TEST_SUITE_P(Modes, TrackRenderingTest, ::testing::Values(0, 1, 5),
                         [](const ::testing::TestParamInfo<int>& info) {
                             return info.param == 0 ? "MT1" : info.param == 1 ? "MT2" : "MTP";
                         });

TEST(TrackRenderingErrorsTest, FailuresAndCancellation)
{
    const SyntheticSong s = SongBuilder(0).take(1, randomTakePayload(1, 5)).build();
    const AudioTrack track = trackWith({takeEvent(0, 100, 0, 1), takeEvent(200, 300, 0, 1)});

    int polls = 0;
    EXPECT_THROW(AudioExporter::renderMono(*s.image, s.project, track, 0, 300, [&] { return ++polls == 2; }),
                 CancellationError);
    EXPECT_EQ(polls, 2);

    // Windows that cannot be held are refused before any allocation.
    EXPECT_EQ(errorOf([&] { AudioExporter::renderMono(*s.image, s.project, track, 0, std::int64_t{1} << 61); }),
              QStringLiteral("Trecho grande demais para renderizar: 2305843009213693952 amostras."));
    EXPECT_EQ(errorOf([&] { AudioExporter::renderMono(*s.image, s.project, track, 0, -1); }),
              QStringLiteral("Trecho grande demais para renderizar: -1 amostras."));
    MusicProject mtp = s.project;
    mtp.mode = 5;
    EXPECT_EQ(errorOf([&] { AudioExporter::renderMono(*s.image, mtp, track, 0, std::int64_t{1} << 62); }),
              QStringLiteral("Trecho grande demais para renderizar: 4611686018427387904 amostras."));

    // An unsupported mode: the decoder refuses it in renderMono, samples refuses it first.
    MusicProject mode2 = s.project;
    mode2.mode = 2;
    EXPECT_EQ(errorOf([&] { AudioExporter::renderMono(*s.image, mode2, track, 0, 300); }),
              QStringLiteral("Falha RDAC 1 em TAKE0001."));
    std::vector<float> buffer(300);
    EXPECT_EQ(errorOf([&] { TrackDecoder::samples(*s.image, mode2, track, 0, 300, buffer); }),
              QStringLiteral("Modo Não suportado (2) não suportado."));

    // A take record that runs past the image fails the read.
    MusicProject cut = s.project;
    cut.takes[takeName(1)].size = 10 * 32768;
    EXPECT_EQ(errorOf([&] { AudioExporter::renderMono(*s.image, cut, track, 0, 300); }),
              QStringLiteral("Registro truncado: TAKE0001."));
}

} // namespace
} // namespace tapegrove

#include "render/take_stream.h"

#include "base/errors.h"
#include "takecodec/takecodec.h"
#include "testing/synthetic_song.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <random>

namespace tapegrove {
namespace {

class TakeRangeDecoderTest : public ::testing::TestWithParam<int> {
protected:
    RecordingMode mode() const { return RecordingMode(GetParam()); }
    int width() const { return mode().bytesPerSample(); }
    std::int64_t perBlock() const { return mode().groupsPerBlock() * 16; }

    // Three blocks of random groups, every third one at full scale in a row
    // that clamps (alternately low and high). Groups kCarried - 1 and
    // kCarried, and the last of the first block and the first of the second,
    // are a pair whose second group has a sample out of range only after the
    // first: a stretch that starts there must not take the driver's samples
    // and count for a take's first group.
    static constexpr std::int64_t kCarried = 100;
    const QByteArray payload = [mode = GetParam()] {
        QByteArray bytes = testkit::randomTakePayload(3, 77 + static_cast<std::uint32_t>(mode));
        const RecordingMode geometry(mode);
        const auto put = [&](std::int64_t g, const QByteArray& group) {
            bytes.replace(g / geometry.groupsPerBlock() * 32768 + g % geometry.groupsPerBlock() * group.size(),
                          group.size(), group);
        };
        for (std::int64_t g = 0; g < 3 * geometry.groupsPerBlock(); g += 3)
            put(g, testkit::extremeGroup(mode, g / 3 % 2 == 0));
        const auto [before, after] = pairClampingOnlyTogether(mode);
        for (const std::int64_t g : {kCarried, geometry.groupsPerBlock()}) {
            put(g - 1, before);
            put(g, after);
        }
        return bytes;
    }();

    // Two groups, the second of which clamps after the first but not as a
    // take's first group (searched among random groups).
    static std::pair<QByteArray, QByteArray> pairClampingOnlyTogether(int mode)
    {
        const RecordingMode geometry(mode);
        const auto decodeGroup = mode == 0 ? decodeMT1 : mode == 1 ? decodeMT2 : decodeMTP;
        const std::int32_t high = mode == 5 ? 8388607 : 32767;
        const auto clamps = [&](std::int32_t prev, const QByteArray& group) {
            std::int32_t values[16];
            decodeGroup(prev, reinterpret_cast<const std::uint8_t*>(group.data()), values);
            return std::count_if(values, values + 16, [&](std::int32_t v) { return v < -high - 1 || v > high; });
        };
        std::mt19937 random(1);
        const auto randomGroup = [&] {
            QByteArray group(geometry.groupBytes(), Qt::Uninitialized);
            for (char& byte : group)
                byte = static_cast<char>(random());
            return group;
        };
        for (int tries = 0; tries < 1'000'000; ++tries) {
            const QByteArray before = randomGroup();
            const QByteArray after = randomGroup();
            std::int32_t values[16];
            decodeGroup(0, reinterpret_cast<const std::uint8_t*>(before.data()), values);
            if (clamps(values[15], after) != clamps(0, after))
                return {before, after};
        }
        ADD_FAILURE() << "no such pair found";
        return {};
    }

    std::int64_t capacity() const { return mode().capacity(payload.size()); }

    // The take's first `samples` samples decoded in one call, and their clamps.
    std::pair<QByteArray, std::int64_t> fromStart(std::int64_t samples) const
    {
        QByteArray out(samples * width(), Qt::Uninitialized);
        std::size_t clipped = 0;
        EXPECT_EQ(vs_decode_counting(reinterpret_cast<const std::uint8_t*>(payload.data()),
                                     static_cast<std::size_t>(payload.size()), mode().code(),
                                     static_cast<std::size_t>(samples), reinterpret_cast<std::uint8_t*>(out.data()),
                                     static_cast<std::size_t>(out.size()), &clipped),
                  VS_DECODE_OK);
        return {out, static_cast<std::int64_t>(clipped)};
    }

    void expectStretch(std::int64_t first, std::int64_t count) const
    {
        const auto [whole, clampsToEnd] = fromStart(first + count);
        const std::int64_t clampsBefore = fromStart(first).second;
        const TakeRangeDecoder decoder(payload, mode(), QStringLiteral("TAKE0001"));
        QByteArray out(count * width(), '\x5a');
        EXPECT_EQ(decoder.decode(first, count, out.data()), clampsToEnd - clampsBefore)
            << "from " << first << ", " << count << " samples";
        EXPECT_EQ(out, whole.mid(first * width())) << "from " << first << ", " << count << " samples";
    }
};

TEST_P(TakeRangeDecoderTest, AnyStretchIsWhatTheWholeDecodingGivesThere)
{
    const std::int64_t block = perBlock();
    struct Stretch {
        std::int64_t first;
        std::int64_t count;
    };
    const std::vector<Stretch> stretches = {
        {0, 0},
        {0, 1},
        {0, capacity()},                  // the whole take
        {5, 3},                           // inside one group
        {15, 2},                          // across a group boundary
        {16, 16},                         // one whole group, not the first
        {37, 1000},                       // from inside a group over many
        {block - 16, 32},                 // a block's last group and the next's first
        {block - 3, 10},                  // across a block boundary, part-groups both sides
        {kCarried * 16, 20},              // from a group that clamps only after the one before
        {kCarried * 16 + 3, 5},
        {block, block},                   // exactly the second block
        {48, 2 * block},                  // from inside the first block to inside the third
        {capacity() - 7, 7},              // the take's last samples
        {2 * block + 1, block - 1},       // to the take's end from inside a group
    };
    for (const Stretch& s : stretches)
        expectStretch(s.first, s.count);

    std::mt19937_64 random(GetParam());
    for (int i = 0; i < 150; ++i) {
        const auto first = static_cast<std::int64_t>(random() % static_cast<std::uint64_t>(capacity()));
        expectStretch(first, static_cast<std::int64_t>(random() % static_cast<std::uint64_t>(capacity() - first + 1)));
    }
}

// The clamp count covers each take once, from its first sample to the
// farthest one played, however the stretches are read: repeated, backwards,
// with gaps, or not at all.
TEST_P(TakeRangeDecoderTest, StreamsCountEveryDecodedSampleOnce)
{
    testkit::SongBuilder builder(static_cast<std::uint8_t>(GetParam()));
    builder.take(1, payload);
    const testkit::SyntheticSong song = builder.build();
    const ArchiveRecord& take = song.project.takes.at(testkit::takeName(1));
    const std::int64_t reach = 2 * perBlock() + 100;
    const AudioTrack track = testkit::trackWith({testkit::takeEvent(0, reach - 40, 40)});
    const std::int64_t expected = fromStart(reach).second;
    const QByteArray whole = fromStart(reach).first;

    struct Read {
        std::int64_t first;
        std::int64_t count;
    };
    const std::vector<std::vector<Read>> orders = {
        {},
        {{0, reach}},
        {{1000, 10}, {1000, 10}, {500, 600}, {reach - 1, 1}},
        {{reach - 50, 50}, {0, 17}, {perBlock() - 1, 2}},
    };
    for (const std::vector<Read>& reads : orders) {
        TakeStreams streams(*song.image, song.project, track, nullptr);
        const int index = streams.open(take);
        ASSERT_EQ(streams.length(index), reach);
        for (const Read& r : reads) {
            QByteArray out(r.count * width(), Qt::Uninitialized);
            streams.read(index, r.first, r.count, out.data());
            EXPECT_EQ(out, whole.mid(r.first * width(), r.count * width()));
        }
        EXPECT_EQ(streams.clamped(), expected) << reads.size() << " reads";
        EXPECT_EQ(streams.clamped(), expected) << "asked twice";
    }
}

TEST_P(TakeRangeDecoderTest, RefusesATakeTheDecoderWouldRefuse)
{
    testkit::SongBuilder builder(static_cast<std::uint8_t>(GetParam()));
    builder.take(1, payload);
    const testkit::SyntheticSong song = builder.build();
    const AudioTrack track = testkit::trackWith({testkit::takeEvent(0, 100, 0)});

    MusicProject unsupported = song.project;
    unsupported.mode = 3;
    TakeStreams streams(*song.image, unsupported, track, nullptr);
    try {
        streams.open(unsupported.takes.at(testkit::takeName(1)));
        FAIL() << "opened a take of an unsupported mode";
    } catch (const ArchiveError& error) {
        EXPECT_EQ(error.message(), QStringLiteral("Falha RDAC 1 em TAKE0001."));
    }

    MusicProject cut = song.project;
    cut.takes[testkit::takeName(1)].size = 10 * 32768;
    TakeStreams cutStreams(*song.image, cut, track, nullptr);
    EXPECT_THROW(cutStreams.open(cut.takes.at(testkit::takeName(1))), ArchiveError);
}

INSTANTIATE_TEST_SUITE_P(Modes, TakeRangeDecoderTest, ::testing::Values(0, 1, 5),
                         [](const ::testing::TestParamInfo<int>& info) {
                             return info.param == 0 ? "MT1" : info.param == 1 ? "MT2" : "MTP";
                         });

} // namespace
} // namespace tapegrove

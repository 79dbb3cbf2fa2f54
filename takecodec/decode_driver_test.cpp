// vs_decode_counting and vs_decode: result codes, take geometry, prev across
// groups and blocks, clamping and its count.
#include "takecodec/reference_decoder.h"
#include "takecodec/takecodec.h"
#include "takecodec/test_bytes.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <limits>
#include <vector>

namespace {

using namespace tapegrove::takecodec;
using Bytes = std::vector<std::uint8_t>;

struct Geometry {
    std::size_t groupBytes;
    std::size_t groupsPerBlock;
    std::size_t sampleBytes;
};

Geometry geometry(int mode)
{
    return mode == 1 ? Geometry{12, 2730, 2} : Geometry{16, 2048, mode == 5 ? 3u : 2u};
}

// A take holding `groups` at their places; everything else (MT2's unread
// block tails included) is `filler`.
Bytes takeOf(int mode, const std::vector<Bytes>& groups, std::uint8_t filler = 0)
{
    const Geometry g = geometry(mode);
    const std::size_t blocks = (groups.size() + g.groupsPerBlock - 1) / g.groupsPerBlock;
    Bytes take(blocks * 32768, filler);
    for (std::size_t k = 0; k < groups.size(); ++k)
        std::copy(
            groups[k].begin(), groups[k].end(),
            take.begin()
                + static_cast<std::ptrdiff_t>(k / g.groupsPerBlock * 32768 + k % g.groupsPerBlock * g.groupBytes));
    return take;
}

std::array<std::int32_t, 16> decodeOne(int mode, std::int32_t prev, const Bytes& group)
{
    std::array<std::int32_t, 16> out{};
    (mode == 0 ? decodeMT1 : mode == 1 ? decodeMT2 : decodeMTP)(prev, group.data(), out.data());
    return out;
}

std::int32_t sampleAt(const Bytes& dst, int mode, std::size_t i)
{
    const std::size_t b = geometry(mode).sampleBytes;
    std::uint32_t u = 0;
    for (std::size_t j = 0; j < b; ++j)
        u |= std::uint32_t{dst[i * b + j]} << (8 * j);
    const int shift = 32 - 8 * static_cast<int>(b);
    return static_cast<std::int32_t>(u << shift) >> shift;
}

struct Decoded {
    std::int32_t code;
    Bytes dst;
    std::size_t clipped;
};

Decoded run(const Bytes& src, int mode, std::size_t samples, std::size_t srcLen = SIZE_MAX)
{
    Decoded d{-1, Bytes(samples * geometry(mode).sampleBytes, 0xCC), 12345};
    d.code = vs_decode_counting(src.data(), std::min(srcLen, src.size()), mode, samples, d.dst.data(), d.dst.size(),
                                &d.clipped);
    return d;
}

// Mode 0 groups from the recorder: every field at its largest value in the
// clamping row 5 (ends at 32764), and a row-10 group whose first value
// exceeds the range when prev is near the top.
const Bytes kMt1High = hexBytes("5ffe5ffefbfbfbfbeff7eff7dfdfdfdf");
const Bytes kMt1Spike = hexBytes("9fef9fefdfdfdfdfbfdfbfdfbfbfbfbf");

TEST(DecodeDriver, RefusedArgumentsTouchNothing)
{
    constexpr std::size_t kMax = std::numeric_limits<std::size_t>::max();
    struct Case {
        const char* name;
        std::int32_t mode;
        std::size_t samples;
        std::size_t dstLen;
        std::int32_t code;
    };
    const Case cases[] = {
        {"no samples", 0, 0, 0, VS_DECODE_OK},
        {"no samples, a byte of room", 0, 0, 1, VS_DECODE_BAD_SIZES},
        {"mode 2", 2, 16, 32, VS_DECODE_BAD_MODE},
        {"mode 3", 3, 16, 32, VS_DECODE_BAD_MODE},
        {"mode 4", 4, 16, 32, VS_DECODE_BAD_MODE},
        {"mode 6", 6, 16, 32, VS_DECODE_BAD_MODE},
        {"mode -1", -1, 16, 32, VS_DECODE_BAD_MODE},
        {"room for one byte more", 0, 16, 33, VS_DECODE_BAD_SIZES},
        {"room for one byte less", 1, 16, 31, VS_DECODE_BAD_SIZES},
        {"mtp wants three bytes a sample", 5, 16, 32, VS_DECODE_BAD_SIZES},
        {"too many 16-bit samples", 0, kMax / 2 + 1, 0, VS_DECODE_BAD_SIZES},
        {"too many 24-bit samples", 5, kMax / 3 + 1, 0, VS_DECODE_BAD_SIZES},
        // The largest counts pass the size checks; the source then runs out.
        {"most 16-bit samples", 1, kMax / 2, kMax / 2 * 2, VS_DECODE_SHORT_SOURCE},
        {"most 24-bit samples", 5, kMax / 3, kMax, VS_DECODE_SHORT_SOURCE},
    };
    const Bytes src(64, 0x11);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Bytes dst(64, 0xCC);
        std::size_t clipped = 99;
        EXPECT_EQ(vs_decode_counting(src.data(), 0, c.mode, c.samples, dst.data(), c.dstLen, &clipped), c.code);
        EXPECT_EQ(clipped, 0u);
        EXPECT_EQ(dst, Bytes(64, 0xCC));
        EXPECT_EQ(vs_decode(src.data(), 0, c.mode, c.samples, dst.data(), c.dstLen), c.code);
    }
    // Nothing to decode reads nothing, not even the pointers.
    EXPECT_EQ(vs_decode_counting(nullptr, 0, 5, 0, nullptr, 0, nullptr), VS_DECODE_OK);
}

TEST(DecodeDriver, PartialLastGroup)
{
    const Bytes src = takeOf(0, {kMt1High, kMt1Spike});
    const Decoded d = run(src, 0, 17, 32);
    ASSERT_EQ(d.code, VS_DECODE_OK);
    ASSERT_EQ(d.dst.size(), 34u);
    const auto first = decodeOne(0, 0, kMt1High);
    const auto second = decodeOne(0, first[15], kMt1Spike);
    for (std::size_t i = 0; i < 16; ++i)
        EXPECT_EQ(sampleAt(d.dst, 0, i), first[i]) << i;
    // The spike is sample 16: clamped to 32767 (FF 7F) and counted once.
    ASSERT_GT(second[0], 32767);
    EXPECT_EQ(d.dst[32], 0xFF);
    EXPECT_EQ(d.dst[33], 0x7F);
    EXPECT_EQ(d.clipped, 1u);
}

TEST(DecodeDriver, ClampsBelowTheRange)
{
    // MTP: every field of row 5 at its most negative ends the group near the
    // bottom; the next group, the row-10 spike with its field bits inverted,
    // then starts below -8388608.
    const Bytes low = hexBytes("60016001040404041008100820202020");
    Bytes dip = hexBytes("9a33822b0662b8e03a60080c359c0ad5");
    for (std::size_t i = 0; i < dip.size(); ++i)
        dip[i] = static_cast<std::uint8_t>(i == 0 || i == 2 ? dip[i] ^ 0x3F : ~dip[i]);
    const auto first = decodeOne(5, 0, low);
    const auto second = decodeOne(5, first[15], dip);
    ASSERT_LT(second[0], -8388608);

    const Decoded d = run(takeOf(5, {low, dip}), 5, 32);
    ASSERT_EQ(d.code, VS_DECODE_OK);
    EXPECT_EQ(d.dst[48], 0x00);
    EXPECT_EQ(d.dst[49], 0x00);
    EXPECT_EQ(d.dst[50], 0x80);
    EXPECT_GE(d.clipped, 1u);
    EXPECT_EQ(d.clipped, reference::decodeTake(takeOf(5, {low, dip}).data(), 32768, 5, 32).clipped);
}

// prev runs on from the last group of one block into the first of the next;
// MT2's 8 unread bytes per block change nothing.
TEST(DecodeDriver, BlockEdges)
{
    for (const int mode : {0, 1, 5}) {
        SCOPED_TRACE(mode);
        const Geometry g = geometry(mode);
        // Group n - 1 ends on a large value; group n (the next block's first)
        // is a row whose first values depend on prev.
        std::vector<Bytes> groups(g.groupsPerBlock + 1, Bytes(g.groupBytes, 0));
        groups[g.groupsPerBlock - 1] =
            Bytes(kMt1High.begin(), kMt1High.begin() + static_cast<std::ptrdiff_t>(g.groupBytes));
        groups[g.groupsPerBlock][2] = 0x80;
        const Bytes take = takeOf(mode, groups, 0x00);
        const Bytes garbage = takeOf(mode, groups, 0xA5);

        const std::size_t samples = (g.groupsPerBlock + 1) * 16;
        const Decoded d = run(take, mode, samples);
        ASSERT_EQ(d.code, VS_DECODE_OK);
        const auto last = decodeOne(mode, sampleAt(d.dst, mode, samples - 17), groups[g.groupsPerBlock - 1]);
        ASSERT_NE(last[15], 0);
        const auto next = decodeOne(mode, last[15], groups[g.groupsPerBlock]);
        for (std::size_t j = 0; j < 16; ++j)
            EXPECT_EQ(sampleAt(d.dst, mode, samples - 16 + j), next[j]) << j;
        EXPECT_NE(next, decodeOne(mode, 0, groups[g.groupsPerBlock]));
        if (mode == 1) {
            EXPECT_EQ(run(garbage, mode, samples).dst, d.dst);
        }
    }
}

TEST(DecodeDriver, Mt2BlockHoldsWholeGroupsOnly)
{
    const Bytes block(32768, 0x00);
    EXPECT_EQ(run(block, 1, 2730 * 16).code, VS_DECODE_OK);
    // Group 2730 starts at byte 32768, past this block.
    const Decoded d = run(block, 1, 2730 * 16 + 1);
    EXPECT_EQ(d.code, VS_DECODE_SHORT_SOURCE);
    EXPECT_EQ(d.dst.back(), 0xCC);
    EXPECT_NE(d.dst[d.dst.size() - 3], 0xCC);
}

// A source that ends inside group k: the samples of groups 0 ... k-1 are
// written and their clamps counted; the rest of dst is untouched.
TEST(DecodeDriver, ShortSource)
{
    const Bytes src = takeOf(0, {kMt1High, kMt1Spike, kMt1High, kMt1Spike});
    for (const std::size_t srcLen : {0u, 15u, 16u, 40u, 63u}) {
        SCOPED_TRACE(srcLen);
        const std::size_t whole = srcLen / 16;
        const Decoded d = run(src, 0, 64, srcLen);
        EXPECT_EQ(d.code, VS_DECODE_SHORT_SOURCE);
        const Decoded all = run(src, 0, 64);
        for (std::size_t i = 0; i < d.dst.size(); ++i)
            EXPECT_EQ(d.dst[i], i < whole * 32 ? all.dst[i] : 0xCC) << i;
        EXPECT_EQ(d.clipped, whole >= 2 ? 1u : 0u);
    }
}

TEST(DecodeDriver, DecodeReportsClamping)
{
    const Bytes src = takeOf(0, {kMt1High, kMt1Spike});
    Bytes clamped(64), counted(64);
    EXPECT_EQ(vs_decode(src.data(), src.size(), 0, 32, clamped.data(), clamped.size()), VS_DECODE_CLAMPED);
    std::size_t clipped = 0;
    EXPECT_EQ(vs_decode_counting(src.data(), src.size(), 0, 32, counted.data(), counted.size(), &clipped),
              VS_DECODE_OK);
    EXPECT_EQ(clipped, 1u);
    EXPECT_EQ(clamped, counted);

    Bytes clean(32);
    EXPECT_EQ(vs_decode(src.data(), src.size(), 0, 16, clean.data(), clean.size()), VS_DECODE_OK);
    // A short source is reported as such, clamps or not.
    EXPECT_EQ(vs_decode(src.data(), 20, 0, 32, counted.data(), counted.size()), VS_DECODE_SHORT_SOURCE);
}

} // namespace

// The group decoders against the recorder's known groups, the pattern table,
// and the row tables' own consistency.
#include "takecodec/rdac_rows.h"
#include "takecodec/takecodec.h"
#include "takecodec/test_bytes.h"

#include <gtest/gtest.h>

#include <array>
#include <string>

namespace {

using namespace tapegrove::takecodec;
using Values = std::array<std::int32_t, 16>;

Values decode(int mode, std::int32_t prev, const std::vector<std::uint8_t>& group)
{
    Values out;
    out.fill(0x5A5A5A5A);
    switch (mode) {
        case 0:
            decodeMT1(prev, group.data(), out.data());
            break;
        case 1:
            decodeMT2(prev, group.data(), out.data());
            break;
        default:
            decodeMTP(prev, group.data(), out.data());
            break;
    }
    return out;
}

Values alternating(std::int32_t odd, std::int32_t even)
{
    Values v;
    for (int i = 0; i < 16; ++i)
        v[i] = i % 2 == 0 ? odd : even;
    return v;
}

struct GroupCase {
    const char* name;
    int mode;
    std::int32_t prev;
    const char* bytes;
    Values expected;
};

const GroupCase kGroupCases[] = {
    // MTP
    {"mtp zero fields",
     5,
     0,
     "00000000000000000000000000000000",
     {60, 56, 84, 48, 92, 72, 84, 32, 88, 80, 104, 64, 104, 80, 88, 32}},
    {"mtp prev reaches the first seven",
     5,
     1000,
     "00000000000000000000000000000000",
     {935, 806, 709, 548, 467, 322, 209, 32, 88, 80, 104, 64, 104, 80, 88, 32}},
    {"mtp step 1 without offset", 5, 0, "f000d000000000000000000000000000", {}},
    {"mtp floor of negative odd sums",
     5,
     -1,
     "f9a1dbf79589bc54a13177a8635ae131",
     {-168, -259, -389, -400, -454, -559, -715, -816, -746, -773, -655, -606, -636, -552, -552, -517}},
    {"mtp depth 0 ignores prev", 5, 12345, "e000f000000000000000000000000000", alternating(65536, 32768)},
    {"mtp pattern 36",
     5,
     0,
     "f000f000000000000000000000000000",
     {7, 7, 10, 6, 11, 9, 10, 4, 11, 10, 13, 8, 13, 10, 11, 4}},
    // MT1
    {"mt1 zero row", 0, 1234, "00000000000000000000000000000000", {}},
    {"mt1 step 1", 0, 100, "00008000000000000000000000000000", {87, 75, 62, 50, 37, 25, 12, 0}},
    {"mt1 floor of negative odd sums", 0, -7, "00008000000000000000000000000000", {-7, -6, -5, -4, -3, -2, -1, 0}},
    {"mt1 offset 1", 0, 0, "0000c000000000000000000000000000", {1, 1, 2, 1, 2, 2, 2, 1, 2, 2, 3, 2, 3, 2, 2, 1}},
    {"mt1 depth 0", 0, 555, "e000f000000000000000000000000000", alternating(256, 128)},
    {"mt1 depth 0 negative", 0, 555, "efffffffffffffffffffffffffffffff", alternating(-256, -128)},
    {"mt1 clamping row at the top",
     0,
     32767,
     "5ffe5ffefbfbfbfbeff7eff7dfdfdfdf",
     {32767, 32767, 32767, 32767, 32767, 32767, 32767, 32764, 32767, 32767, 32767, 32767, 32767, 32767, 32767, 32764}},
    {"mt1 clamping row at the bottom",
     0,
     -32768,
     "60016001040404041008100820202020",
     {-32768, -32768, -32768, -32768, -32768, -32768, -32768, -32764, -32768, -32768, -32768, -32768, -32768, -32768,
      -32768, -32764}},
    {"mt1 unclamped row returns out of range",
     0,
     32767,
     "9fef9fefdfdfdfdfbfdfbfdfbfbfbfbf",
     {36807, 32719, 28599, 16352, 24496, 24512, 24496, 16352, 24496, 24512, 24496, 16352, 24496, 24512, 24496, 16352}},
    {"mt1 pattern 32", 0, 99, "f0ffbfffffffffffffffffffffffffff", {}},
    {"mt1 pattern 36", 0, 99, "ffffffffffffffffffffffffffffffff", {}},
    // MT2
    {"mt2 step 1", 1, 77, "000000000000000000000000", {67, 57, 47, 38, 28, 19, 9, 0}},
    {"mt2 floor of negative odd sums", 1, -7, "000000000000000000000000", {-7, -6, -5, -4, -3, -2, -1, 0}},
    {"mt2 nibble bit below the prefix",
     1,
     0,
     "100010000000000000000000",
     {64, 128, 192, 256, 320, 384, 448, 512, 512, 512, 512, 512, 512, 512, 512, 512}},
    {"mt2 zero row 12", 1, 5, "c00000000000000000000000", {}},
    {"mt2 zero row 36", 1, 5, "ffffffffffffffffffffffff", {}},
    {"mt2 step 4", 1, 100, "000080000000000000000000", {91, 78, 67, 53, 43, 29, 17, 2, 5, 5, 6, 4, 6, 5, 5, 2}},
    {"mt2 depth 0", 1, 5, "e000f0000000000000000000", alternating(1024, 512)},
    {"mt2 depth 0 negative", 1, 5, "efffffffffffffffffffffff", alternating(-1024, -512)},
    {"mt2 clamping row at the top",
     1,
     32767,
     "5ffb5ffbbeefbeefddf7ddf7",
     {32767, 32767, 32767, 32767, 32767, 32767, 32767, 32752, 32767, 32767, 32767, 32767, 32767, 32767, 32767, 32752}},
    {"mt2 clamping row at the bottom",
     1,
     -32768,
     "600460044110411022082208",
     {-32768, -32768, -32768, -32768, -32768, -32768, -32768, -32752, -32768, -32768, -32768, -32768, -32768, -32768,
      -32768, -32752}},
    {"mt2 unclamped row returns out of range",
     1,
     32767,
     "9fbd9fbdf7bff7bf7bef7bef",
     {36639, 32575, 28383, 16256, 24256, 24320, 24256, 16256, 24256, 24320, 24256, 16256, 24256, 24320, 24256, 16256}},
};

TEST(GroupDecoders, KnownGroups)
{
    for (const GroupCase& c : kGroupCases) {
        SCOPED_TRACE(c.name);
        auto group = hexBytes(c.bytes);
        group.resize(c.mode == 1 ? 12 : 16);
        EXPECT_EQ(decode(c.mode, c.prev, group), c.expected);
    }
}

// MT1 rows 0, 1, 12-14 and 32-36 and MT2 rows 12 and 32-36 carry no sound,
// whatever prev and the other bits hold.
TEST(GroupDecoders, ZeroRowsIgnoreEverythingButThePattern)
{
    for (const int mode : {0, 1}) {
        const RdacRows& rows = mode == 0 ? kMt1Rows : kMt2Rows;
        for (unsigned index = 0; index < 256; ++index) {
            if (!rows[patternOf(index)].isZero())
                continue;
            std::vector<std::uint8_t> group(16, 0xA7);
            group[0] = static_cast<std::uint8_t>((index & 0xF0) | 0x09);
            group[2] = static_cast<std::uint8_t>((index << 4) | 0x06);
            EXPECT_EQ(decode(mode, -12345, group), Values{}) << "mode " << mode << " index " << index;
        }
    }
}

// A decoder reads only its own group: MT2 never looks past byte 11.
TEST(GroupDecoders, Mt2ReadsTwelveBytes)
{
    const auto base = hexBytes("9fbd9fbdf7bff7bf7bef7bef00000000");
    auto other = base;
    for (int i = 12; i < 16; ++i)
        other[i] = 0xFF;
    EXPECT_EQ(decode(1, 32767, base), decode(1, 32767, other));
}

TEST(GroupDecoders, MtpClampOnlyInClampingRows)
{
    // Pattern 10 does not clamp: the first value lies above the range, the
    // rest inside it.
    const Values loose = decode(5, 8388607, hexBytes("9a33822b0662b8e03a60080c359c0ad5"));
    EXPECT_GT(loose[0], 8388607);
    for (int i = 1; i < 16; ++i)
        EXPECT_TRUE(loose[i] >= -8388608 && loose[i] <= 8388607) << i;

    // Pattern 31 clamps inside the decoder: three values at the top, the
    // others strictly inside.
    const Values clamped = decode(5, 8388607, hexBytes("f921a6697a99ef7edd016c219c86ef79"));
    for (int i = 0; i < 3; ++i)
        EXPECT_EQ(clamped[i], 8388607) << i;
    for (int i = 3; i < 16; ++i)
        EXPECT_TRUE(clamped[i] > -8388608 && clamped[i] < 8388607) << i;
}

TEST(Patterns, TableEntries)
{
    EXPECT_EQ(patterns[0x00], 0u);
    EXPECT_EQ(patterns[0x4C], 7u);
    EXPECT_EQ(patterns[0xC2], 13u);
    EXPECT_EQ(patterns[0xE9], 24u);
    EXPECT_EQ(patterns[0xEA], 25u);
    EXPECT_EQ(patterns[0xFF], 36u);
    for (unsigned i = 0; i < 256; ++i)
        EXPECT_EQ(patterns[i], patternOf(i)) << i;
}

// The pattern is a prefix code: it depends on the top prefixBits() bits of
// each nibble only, so the bits below belong to the fields.
TEST(Patterns, PrefixCode)
{
    for (unsigned i = 0; i < 256; ++i) {
        const int p = static_cast<int>(patterns[i]);
        const unsigned keep = (0xFu << (4 - prefixBits(p))) & 0xF;
        for (unsigned j = 0; j < 256; ++j) {
            if (((j >> 4) & keep) == ((i >> 4) & keep) && (j & keep) == (i & keep)) {
                ASSERT_EQ(patterns[j], patterns[i]) << i << " " << j;
            }
        }
    }
}

// The 16-bit tables, derived from MTP's, against the recorder's own: which
// rows carry sound, their steps, and that they keep MTP's clamps and depths.
TEST(RowTables, SixteenBitRows)
{
    // 0 marks a zero row.
    constexpr std::array<std::int32_t, kPatternCount> mt1Steps{0,  0,  1,   2,   4,   8,  4, 8, 16, 32, 64, 128, 0,
                                                               0,  0,  1,   2,   4,   16, 1, 2, 4,  8,  16, 32,  16,
                                                               32, 64, 128, 256, 256, 64, 0, 0, 0,  0,  0};
    constexpr std::array<std::int32_t, kPatternCount> mt2Steps{
        1, 2, 4,  8,  16, 32,  16, 32,  64,  128, 256,  512,  0,   1, 2, 4, 8, 16, 64,
        4, 8, 16, 32, 64, 128, 64, 128, 256, 512, 1024, 1024, 256, 0, 0, 0, 0, 0};
    for (int p = 0; p < kPatternCount; ++p) {
        SCOPED_TRACE(p);
        EXPECT_EQ(kMt1Rows[p].step, mt1Steps[p]);
        EXPECT_EQ(kMt2Rows[p].step, mt2Steps[p]);
        for (const RdacRows* rows : {&kMt1Rows, &kMt2Rows}) {
            const RdacRow& row = (*rows)[p];
            if (row.isZero())
                continue;
            EXPECT_EQ(row.depth, kMtpRows[p].depth);
            EXPECT_EQ(row.clamps, kMtpRows[p].clamps);
        }
    }
    EXPECT_EQ(kMt1Rows[18].widths, (std::array<std::uint8_t, 8>{12, 6, 8, 6, 9, 6, 8, 6}));
    EXPECT_EQ(kMt2Rows[13].widths, (std::array<std::uint8_t, 8>{12, 4, 5, 4, 7, 4, 5, 4}));
    EXPECT_EQ(kMt2Rows[31].widths, (std::array<std::uint8_t, 8>{8, 4, 6, 4, 8, 4, 6, 4}));
}

// A row clamps exactly when its direct field's full scale reaches the edge
// of the range.
TEST(RowTables, ClampingRowsReachFullScale)
{
    for (int p = 0; p < kPatternCount; ++p) {
        SCOPED_TRACE(p);
        const RdacRow& mtp = kMtpRows[p];
        EXPECT_EQ(mtp.clamps, (std::int64_t{1} << (mtp.widths[0] - 1)) * mtp.step == 8388608);
        for (const RdacRow& row : {kMt1Rows[p], kMt2Rows[p]}) {
            if (!row.isZero()) {
                EXPECT_EQ(row.clamps, (std::int64_t{1} << (row.widths[0] - 1)) * row.step == 32768);
            }
        }
    }
    EXPECT_EQ(kMtpRows[30].depth, 0);
    EXPECT_EQ(kMtpRows[34].step, 1);
}

} // namespace

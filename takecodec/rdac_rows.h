#pragma once
// The RDAC codings as data: geometry, pattern numbers and the row of every
// pattern. The library generates its group decoders from these tables at
// compile time; the tests' reference decoder and the test encoder read them
// too. Header-only constants: including it links nothing.

#include <array>
#include <cstdint>

namespace tapegrove::takecodec {

inline constexpr int kPatternCount = 37;
inline constexpr int kSamplesPerGroup = 16;
inline constexpr std::int64_t kBlockBytes = 32768;

// How one pattern reconstructs a group. A group is read as two halves (even
// and odd 16-bit words); below a prefix of prefixBits(pattern) bits each half
// holds eight fields, x[8] first (x[16] in the odd half), x[1] last.
struct RdacRow {
    std::array<std::uint8_t, 8> widths{}; // w8 ... w1
    std::int32_t step = 0;                // a power of two; 0 marks a zero row
    std::uint8_t depth = 0;               // 0 to 3
    bool clamps = false;                  // limit every sample to the range

    constexpr bool isZero() const { return step == 0; }
    constexpr std::int32_t offset() const { return step / 2; }
};

using RdacRows = std::array<RdacRow, kPatternCount>;

// Pattern number of a group from the high nibbles of bytes 0 and 2, as a
// prefix code: the top 2, 3 or 4 bits of each nibble.
constexpr std::uint32_t patternOf(unsigned index)
{
    const unsigned a = (index >> 4) & 15;
    const unsigned c = index & 15;
    if (a < 12)
        return 4 * (a / 4) + c / 4;
    if (a < 14)
        return 12 + c / 2;
    if (c < 10)
        return 20 + c / 2;
    return (a == 14 ? 25 : 31) + (c - 10);
}

// Bits of each half taken by the pattern code.
constexpr int prefixBits(int pattern)
{
    return pattern < 12 ? 2 : pattern < 25 ? 3 : 4;
}

namespace rows {

constexpr RdacRow zero{};
constexpr RdacRow row(std::array<std::uint8_t, 8> widths, std::int32_t step, int depth, bool clamps = false)
{
    return RdacRow{widths, step, static_cast<std::uint8_t>(depth), clamps};
}

} // namespace rows

// 24-bit coding. Eight width families; within one the step doubles per row.
inline constexpr RdacRows kMtpRows = [] {
    using rows::row;
    constexpr std::array<std::uint8_t, 8> a{13, 6, 8, 6, 9, 6, 8, 6}, b{9, 7, 8, 7, 9, 7, 8, 7},
        c{14, 6, 7, 6, 9, 6, 7, 6}, r18{12, 6, 8, 6, 9, 6, 8, 6}, d{11, 6, 8, 6, 10, 6, 8, 6},
        e{8, 7, 8, 7, 8, 7, 8, 7}, r31{10, 6, 8, 6, 10, 6, 8, 6}, f{11, 7, 7, 7, 7, 7, 7, 7};
    return RdacRows{
        row(a, 64, 3),
        row(a, 128, 3),
        row(a, 256, 3),
        row(a, 512, 3),
        row(a, 1024, 3),
        row(a, 2048, 3, true), // 0-5
        row(b, 1024, 2),
        row(b, 2048, 2),
        row(b, 4096, 2),
        row(b, 8192, 2),
        row(b, 16384, 2),
        row(b, 32768, 2, true), // 6-11
        row(c, 32, 3),
        row(c, 64, 3),
        row(c, 128, 3),
        row(c, 256, 3),
        row(c, 512, 3),
        row(c, 1024, 3, true),   // 12-17
        row(r18, 4096, 3, true), // 18
        row(d, 256, 3),
        row(d, 512, 3),
        row(d, 1024, 3),
        row(d, 2048, 3),
        row(d, 4096, 3),
        row(d, 8192, 3, true), // 19-24
        row(e, 4096, 1),
        row(e, 8192, 1),
        row(e, 16384, 1),
        row(e, 32768, 1),
        row(e, 65536, 1, true),
        row(e, 65536, 0, true),   // 25-30
        row(r31, 16384, 2, true), // 31
        row(f, 16, 3),
        row(f, 32, 3),
        row(f, 1, 3),
        row(f, 4, 3),
        row(f, 8, 3), // 32-36
    };
}();

// The 16-bit codings are narrower forms of MTP: the same prefix, depth and
// clamp per pattern, each field `narrower` bits narrower and the step divided
// by `divisor`; the rows MTP quantises finer than `divisor` carry no sound.
constexpr RdacRows narrowerRows(int narrower, std::int32_t divisor)
{
    RdacRows rows{};
    for (int p = 0; p < kPatternCount; ++p) {
        const RdacRow& wide = kMtpRows[p];
        if (wide.step < divisor)
            continue;
        rows[p] = wide;
        rows[p].step = wide.step / divisor;
        for (auto& w : rows[p].widths)
            w = static_cast<std::uint8_t>(w - narrower);
    }
    return rows;
}

// 16-bit coding in 16-byte groups.
inline constexpr RdacRows kMt1Rows = narrowerRows(0, 256);
// 16-bit coding in 12-byte groups.
inline constexpr RdacRows kMt2Rows = narrowerRows(2, 64);

// One RDAC coding: what the driver and the group decoders need to know.
template <int Mode, int GroupBytes, int GroupsPerBlock, int SampleBytes, std::int32_t High, const RdacRows& Rows>
struct RdacCoding {
    static constexpr int mode = Mode;
    static constexpr int groupBytes = GroupBytes;
    static constexpr int groupsPerBlock = GroupsPerBlock;
    static constexpr int sampleBytes = SampleBytes;
    static constexpr std::int32_t low = -High - 1;
    static constexpr std::int32_t high = High;
    static constexpr const RdacRows& rows = Rows;
};

using Mt1Coding = RdacCoding<0, 16, 2048, 2, 32767, kMt1Rows>;
using Mt2Coding = RdacCoding<1, 12, 2730, 2, 32767, kMt2Rows>;
using MtpCoding = RdacCoding<5, 16, 2048, 3, 8388607, kMtpRows>;

// Every row fills its half exactly.
template <class Coding>
constexpr bool rowsFillTheirHalves()
{
    for (int p = 0; p < kPatternCount; ++p) {
        const RdacRow& r = Coding::rows[p];
        if (r.isZero())
            continue;
        int bits = prefixBits(p);
        for (const auto w : r.widths)
            bits += w;
        if (bits != Coding::groupBytes * 4)
            return false;
    }
    return true;
}
static_assert(rowsFillTheirHalves<Mt1Coding>() && rowsFillTheirHalves<Mt2Coding>() && rowsFillTheirHalves<MtpCoding>());

// The first pattern whose row has the same prefix, field widths and depth:
// the rows of one shape differ only in their step and clamp.
template <class Coding>
constexpr int shapeOf(int pattern)
{
    const RdacRow& row = Coding::rows[pattern];
    for (int q = 0;; ++q) {
        const RdacRow& other = Coding::rows[q];
        if (!other.isZero() && prefixBits(q) == prefixBits(pattern) && other.widths == row.widths
            && other.depth == row.depth)
            return q;
    }
}

// R = F * step + step / 2, doubled at depth 0, stays far inside 32 bits for
// every field value, so only the predictions can overflow (given a wild prev).
template <class Coding>
constexpr bool dequantisedFitsIn30Bits()
{
    for (const RdacRow& r : Coding::rows) {
        for (const auto w : r.widths) {
            if ((std::int64_t{1} << w) * r.step >= (std::int64_t{1} << 30))
                return false;
        }
    }
    return true;
}
static_assert(dequantisedFitsIn30Bits<Mt1Coding>() && dequantisedFitsIn30Bits<Mt2Coding>()
              && dequantisedFitsIn30Bits<MtpCoding>());

// Position n (1 to 16) is a direct sample, not predicted from neighbours.
constexpr bool isDirect(const RdacRow& row, int n)
{
    return n % (1 << row.depth) == 0;
}

// Width of the field of position n (1 to 16): x[8] and x[16] use w8.
constexpr int widthOf(const RdacRow& row, int n)
{
    return row.widths[7 - (n - 1) % 8];
}

// Every direct sample lies within the coding's range whatever its field
// holds. So the last sample of a group, which becomes the next group's prev,
// is always in range, and only predicted samples can stray outside it.
template <class Coding>
constexpr bool directSamplesInRange()
{
    for (const RdacRow& r : Coding::rows) {
        if (r.isZero())
            continue;
        for (int n = 1; n <= kSamplesPerGroup; ++n) {
            if (!isDirect(r, n))
                continue;
            const std::int64_t half = std::int64_t{1} << (widthOf(r, n) - 1);
            const int scale = r.depth == 0 && n % 2 == 1 ? 2 : 1;
            const std::int64_t lowest = scale * (-half * r.step + r.offset());
            const std::int64_t highest = scale * ((half - 1) * r.step + r.offset());
            if (lowest < Coding::low || highest > Coding::high)
                return false;
        }
    }
    return true;
}
static_assert(directSamplesInRange<Mt1Coding>() && directSamplesInRange<Mt2Coding>()
              && directSamplesInRange<MtpCoding>());

} // namespace tapegrove::takecodec

// The decode driver: walks a take group by group, carrying each group's last
// value into the next, and writes clamped little-endian samples. The exported
// functions wrap decodeTake, so the library's own calls bind here.
#include "takecodec/group_decoder.h"
#include "takecodec/takecodec.h"

#include <algorithm>
#include <array>
#include <bit>
#include <cstdint>
#include <cstring>
#include <limits>

namespace tapegrove::takecodec {
namespace {

// Writes a value within the coding's range as sampleBytes little-endian bytes.
template <class Coding>
inline void put(std::uint8_t* dst, std::int32_t value)
{
    const auto u = static_cast<std::uint32_t>(value);
    dst[0] = static_cast<std::uint8_t>(u);
    dst[1] = static_cast<std::uint8_t>(u >> 8);
    if constexpr (Coding::sampleBytes == 3)
        dst[2] = static_cast<std::uint8_t>(u >> 16);
}

// Clamps `count` decoded values to the coding's range and writes them;
// returns how many were clamped. Rare, so kept out of the per-shape code.
template <class Coding>
[[gnu::noinline]] std::size_t clampAndPut(const std::int32_t* values, int count, std::uint8_t* dst)
{
    std::size_t clamped = 0;
    for (int j = 0; j < count; ++j, dst += Coding::sampleBytes) {
        const std::int32_t v = std::clamp(values[j], Coding::low, Coding::high);
        clamped += v != values[j];
        put<Coding>(dst, v);
    }
    return clamped;
}

// Vectors of four 32-bit lanes (SSE2 on x86-64, NEON on arm64).
using I32x4 = std::int32_t __attribute__((vector_size(16)));
using U32x4 = std::uint32_t __attribute__((vector_size(16)));
using U64x2 = std::uint64_t __attribute__((vector_size(16)));
using I16x8 = std::int16_t __attribute__((vector_size(16)));
using U16x8 = std::uint16_t __attribute__((vector_size(16)));

[[gnu::always_inline]] inline I32x4 add32(I32x4 a, I32x4 b)
{
    return std::bit_cast<I32x4>(std::bit_cast<U32x4>(a) + std::bit_cast<U32x4>(b));
}

[[gnu::always_inline]] inline I32x4 mid32(I32x4 a, I32x4 b)
{
    return add32(a, b) >> 1;
}

// The even half in lane 0 and the odd half in lane 1, each aligned to bit 63.
// Reads exactly groupBytes bytes.
template <class Coding>
[[gnu::always_inline]] inline U64x2 halvesOf(const std::uint8_t* group)
{
    std::uint64_t head = 0, tail = 0;
    std::memcpy(&head, group, 8);
    std::memcpy(&tail, group + 8, Coding::groupBytes - 8);
    U16x8 words = std::bit_cast<U16x8>(U64x2{head, tail});
    words = (words << 8) | (words >> 8); // big-endian words w0 ... w7 (w6, w7 = 0 in MT2)
    // Within each 64-bit lane: w2 w0 w3 w1 | w6 w4 w7 w5, then lanes of
    // 32 bits reordered: lane 0 holds w0, w2, w4, w6 from its top down,
    // lane 1 w1, w3, w5, w7.
    words = __builtin_shufflevector(words, words, 2, 0, 3, 1, 6, 4, 7, 5);
    const U32x4 pairs = std::bit_cast<U32x4>(words);
    return std::bit_cast<U64x2>(__builtin_shufflevector(pairs, pairs, 2, 0, 3, 1));
}

// Field j of both halves, dequantised: x[8 - j] in lane 1, x[16 - j] in
// lane 3. Shifted to the top of its 64-bit lane, the field is the top of the
// lane's upper 32 bits, and >> sign-extends it.
template <int Top, int Width>
[[gnu::always_inline]] inline I32x4 fieldPair(U64x2 both, std::int32_t stepShift, I32x4 offset)
{
    const I32x4 field = std::bit_cast<I32x4>(both << Top) >> (32 - Width);
    return add32(std::bit_cast<I32x4>(std::bit_cast<U32x4>(field) << stepShift), offset);
}

// One level of prediction on pairs: lane 1 of v[n] is x[n], lane 3 is x[n + 8].
template <int H>
[[gnu::always_inline]] inline void predictPairs(I32x4* v)
{
    [v]<int... I>(std::integer_sequence<int, I...>) __attribute__((always_inline))
    {
        ((v[(2 * I + 1) * H] = add32(v[(2 * I + 1) * H], mid32(v[2 * I * H], v[(2 * I + 2) * H]))), ...);
    }
    (std::make_integer_sequence<int, 4 / H>{});
}

// Decodes one whole group of the rows of one shape straight into `dst`;
// returns the group's last value, the next prev. The two halves share their
// field layout, so x[n] and x[n + 8] are cut, dequantised and predicted
// together, as lanes 1 and 3 of one vector. Every pattern of a width family
// runs this one body with its own step (as a shift): 8 or 9 bodies per
// coding instead of 37 keep the hot code small enough for the instruction
// cache, which groups of unpredictable patterns otherwise thrash.
template <class Coding, int Shape>
std::int32_t writeShape(std::int32_t prev, const std::uint8_t* group, std::uint8_t* dst, std::size_t& clamped,
                        std::int32_t stepShift, bool rowClamps)
{
    static_assert(std::endian::native == std::endian::little, "the vector stores assume little-endian lanes");
    constexpr RdacRow row = Coding::rows[Shape];
    constexpr std::array<int, 8> tops = detail::fieldTops<Coding, Shape>();
    constexpr auto range = static_cast<std::uint32_t>(Coding::high - Coding::low);
    static_assert((range & (range + 1)) == 0, "the range spans a power of two");

    const U64x2 both = halvesOf<Coding>(group);
    const I32x4 offset = I32x4{} + ((1 << stepShift) >> 1);
    I32x4 v[9];
    [&]<std::size_t... J>(std::index_sequence<J...>) __attribute__((always_inline))
    {
        ((v[8 - J] = fieldPair<tops[J], row.widths[J]>(both, stepShift, offset)), ...);
    }
    (std::make_index_sequence<8>{});
    const I32x4 previous{prev, prev, prev, prev};
    v[0] = __builtin_shufflevector(v[8], previous, 0, 4, 2, 1); // x[0] = prev and x[8]

    if constexpr (row.depth == 0) {
        // No prediction: odd positions count double, prev is unused.
        for (const int n : {1, 3, 5, 7})
            v[n] = add32(v[n], v[n]);
    }
    if constexpr (row.depth >= 3)
        predictPairs<4>(v);
    if constexpr (row.depth >= 2)
        predictPairs<2>(v);
    if constexpr (row.depth >= 1)
        predictPairs<1>(v);

    // Back to time order: out[0 ... 3], out[4 ... 7], out[8 ... 11], out[12 ... 15].
    const I32x4 a12 = __builtin_shufflevector(v[1], v[2], 1, 3, 5, 7);
    const I32x4 a34 = __builtin_shufflevector(v[3], v[4], 1, 3, 5, 7);
    const I32x4 a56 = __builtin_shufflevector(v[5], v[6], 1, 3, 5, 7);
    const I32x4 a78 = __builtin_shufflevector(v[7], v[8], 1, 3, 5, 7);
    const I32x4 out[4] = {__builtin_shufflevector(a12, a34, 0, 2, 4, 6), __builtin_shufflevector(a56, a78, 0, 2, 4, 6),
                          __builtin_shufflevector(a12, a34, 1, 3, 5, 7), __builtin_shufflevector(a56, a78, 1, 3, 5, 7)};

    // Written as they are (little-endian, low bytes of each lane), checked
    // afterwards: a value out of range sends the group to the slow path.
    if constexpr (Coding::sampleBytes == 2) {
        for (const int i : {0, 2}) {
            const I16x8 low = __builtin_shufflevector(std::bit_cast<I16x8>(out[i]), std::bit_cast<I16x8>(out[i + 1]), 0,
                                                      2, 4, 6, 8, 10, 12, 14);
            std::memcpy(dst + 8 * i, &low, 16);
        }
    } else {
        // Two samples of 3 bytes per 64-bit lane, stored 8 bytes at a time,
        // each store's top 2 bytes overwritten by the next; the last stops at
        // the group's end.
        [&]<int... I>(std::integer_sequence<int, I...>) __attribute__((always_inline))
        {
            (
                [&]() __attribute__((always_inline)) {
                    const U64x2 lanes = std::bit_cast<U64x2>(out[I]);
                    const U64x2 packed = (lanes & 0xFFFFFF) | ((lanes >> 8) & 0xFFFFFF000000);
                    const std::uint64_t first = packed[0], second = packed[1];
                    std::memcpy(dst + 12 * I, &first, 8);
                    std::memcpy(dst + 12 * I + 6, &second, I < 3 ? 8 : 6);
                }(),
                ...);
        }
        (std::make_integer_sequence<int, 4>{});
    }

    // Offset to 0 ... range, the OR of all samples exceeds `range` exactly
    // when one of them does.
    const U32x4 low = U32x4{} + static_cast<std::uint32_t>(Coding::low);
    U32x4 spread = (std::bit_cast<U32x4>(out[0]) - low) | (std::bit_cast<U32x4>(out[1]) - low)
                   | (std::bit_cast<U32x4>(out[2]) - low) | (std::bit_cast<U32x4>(out[3]) - low);
    spread |= __builtin_shufflevector(spread, spread, 2, 3, 0, 1);
    spread |= __builtin_shufflevector(spread, spread, 1, 0, 3, 2);
    if (spread[0] > range) [[unlikely]] {
        // Written again, clamped. A clamping row limits its samples to the
        // same range itself, so only the other rows' clamps count.
        std::int32_t values[kSamplesPerGroup];
        std::memcpy(values, out, sizeof values);
        const std::size_t n = clampAndPut<Coding>(values, kSamplesPerGroup, dst);
        if (!rowClamps)
            clamped += n;
    }
    return v[8][3];
}

template <class Coding>
std::int32_t writeZeroRow(std::int32_t, const std::uint8_t*, std::uint8_t* dst, std::size_t&, std::int32_t, bool)
{
    std::memset(dst, 0, kSamplesPerGroup * Coding::sampleBytes);
    return 0;
}

// The case of one pattern: the body of its shape, its step as a shift, and
// whether its row clamps.
struct GroupWriter {
    std::int32_t (*write)(std::int32_t prev, const std::uint8_t* group, std::uint8_t* dst, std::size_t& clamped,
                          std::int32_t stepShift, bool rowClamps);
    std::int32_t stepShift;
    bool rowClamps;
};

// Indexed by patternIndex().
template <class Coding>
constexpr std::array<GroupWriter, 256> kGroupWriters = []<std::size_t... I>(std::index_sequence<I...>)
{
    constexpr auto entry = []<std::size_t Index>() -> GroupWriter {
        constexpr int pattern = static_cast<int>(patternOf(Index));
        constexpr RdacRow row = Coding::rows[pattern];
        if constexpr (row.isZero())
            return {&writeZeroRow<Coding>, 0, false};
        else
            return {&writeShape<Coding, shapeOf<Coding>(pattern)>,
                    std::countr_zero(static_cast<std::uint32_t>(row.step)), row.clamps};
    };
    return std::array<GroupWriter, 256>{entry.template operator()<I>()...};
}
(std::make_index_sequence<256>{});

// Groups that lie wholly within `srcLen` bytes, counted from the start.
template <class Coding>
std::size_t wholeGroupsIn(std::size_t srcLen)
{
    const std::size_t inLastBlock = srcLen % kBlockBytes / Coding::groupBytes;
    return srcLen / kBlockBytes * Coding::groupsPerBlock + std::min<std::size_t>(inLastBlock, Coding::groupsPerBlock);
}

template <class Coding>
std::int32_t decodeStream(const std::uint8_t* src, std::size_t srcLen, std::size_t samples, std::uint8_t* dst,
                          std::size_t* clipped)
{
    constexpr std::size_t n = Coding::groupsPerBlock;
    constexpr std::size_t groupOutBytes = kSamplesPerGroup * Coding::sampleBytes;
    const std::size_t needed = samples / kSamplesPerGroup + (samples % kSamplesPerGroup != 0);
    const std::size_t decodable = std::min(needed, wholeGroupsIn<Coding>(srcLen));
    const std::size_t full = std::min(samples / kSamplesPerGroup, decodable);

    std::int32_t prev = 0;
    std::size_t clamped = 0;
    // Block by block, so the inner loop walks groups without dividing. prev
    // runs on across block edges.
    for (std::size_t k = 0; k < full;) {
        const std::uint8_t* group = src + k / n * kBlockBytes + k % n * Coding::groupBytes;
        const std::size_t end = std::min(full, (k / n + 1) * n);
        for (; k < end; ++k, group += Coding::groupBytes, dst += groupOutBytes) {
            const GroupWriter& writer = kGroupWriters<Coding>[patternIndex(group)];
            prev = writer.write(prev, group, dst, clamped, writer.stepShift, writer.rowClamps);
        }
    }
    if (full < decodable) {
        // The last, partial group: only the requested samples count.
        const std::uint8_t* group = src + full / n * kBlockBytes + full % n * Coding::groupBytes;
        std::int32_t out[kSamplesPerGroup];
        decodeGroup<Coding>(prev, group, out);
        clamped += clampAndPut<Coding>(out, static_cast<int>(samples % kSamplesPerGroup), dst);
    }
    if (clipped)
        *clipped = clamped;
    return decodable < needed ? VS_DECODE_SHORT_SOURCE : VS_DECODE_OK;
}

template <class Coding>
std::int32_t checkAndDecode(const std::uint8_t* src, std::size_t srcLen, std::size_t samples, std::uint8_t* dst,
                            std::size_t dstLen, std::size_t* clipped)
{
    if (samples > std::numeric_limits<std::size_t>::max() / Coding::sampleBytes
        || dstLen != samples * Coding::sampleBytes)
        return VS_DECODE_BAD_SIZES;
    if (samples == 0)
        return VS_DECODE_OK;
    return decodeStream<Coding>(src, srcLen, samples, dst, clipped);
}

std::int32_t decodeTake(const std::uint8_t* src, std::size_t srcLen, std::int32_t mode, std::size_t samples,
                        std::uint8_t* dst, std::size_t dstLen, std::size_t* clipped)
{
    // Zero first, so the counter is right after every failure too.
    if (clipped)
        *clipped = 0;
    switch (mode) {
        case Mt1Coding::mode:
            return checkAndDecode<Mt1Coding>(src, srcLen, samples, dst, dstLen, clipped);
        case Mt2Coding::mode:
            return checkAndDecode<Mt2Coding>(src, srcLen, samples, dst, dstLen, clipped);
        case MtpCoding::mode:
            return checkAndDecode<MtpCoding>(src, srcLen, samples, dst, dstLen, clipped);
        default:
            return VS_DECODE_BAD_MODE;
    }
}

} // namespace
} // namespace tapegrove::takecodec

extern "C" {

int32_t vs_decode_counting(const uint8_t* src, size_t srcLen, int32_t mode, size_t samples, uint8_t* dst, size_t dstLen,
                           size_t* clipped)
{
    return tapegrove::takecodec::decodeTake(src, srcLen, mode, samples, dst, dstLen, clipped);
}

int32_t vs_decode(const uint8_t* src, size_t srcLen, int32_t mode, size_t samples, uint8_t* dst, size_t dstLen)
{
    size_t clipped = 0;
    const int32_t result = tapegrove::takecodec::decodeTake(src, srcLen, mode, samples, dst, dstLen, &clipped);
    return result == VS_DECODE_OK && clipped > 0 ? VS_DECODE_CLAMPED : result;
}

} // extern "C"

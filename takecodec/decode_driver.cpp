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

// Writes a value already within the coding's range as sampleBytes
// little-endian bytes. On little-endian hosts an MTP sample is stored as 4
// bytes whose top byte the next sample overwrites, where `OverlapOk` allows it.
template <class Coding, bool OverlapOk = false>
[[gnu::always_inline]] inline void put(std::uint8_t* dst, std::int32_t value)
{
    const auto u = static_cast<std::uint32_t>(value);
    if constexpr (std::endian::native == std::endian::little && Coding::sampleBytes == 2) {
        const auto low = static_cast<std::uint16_t>(u);
        std::memcpy(dst, &low, 2);
    } else if constexpr (std::endian::native == std::endian::little && OverlapOk) {
        std::memcpy(dst, &u, 4);
    } else {
        dst[0] = static_cast<std::uint8_t>(u);
        dst[1] = static_cast<std::uint8_t>(u >> 8);
        if constexpr (Coding::sampleBytes == 3)
            dst[2] = static_cast<std::uint8_t>(u >> 16);
    }
}

// Clamps `count` decoded values to the coding's range and writes them;
// returns how many were clamped. Rare, so kept out of the per-pattern code.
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

// The rare group with a sample out of range: decoded again by its pattern's
// own decoder (with the row's clamp) and written clamped, over what the fast
// path wrote. Clamps of the row itself are not counted.
template <class Coding>
[[gnu::noinline, gnu::cold]] std::int32_t writeClamped(std::int32_t prev, const std::uint8_t* group,
                                                       std::uint8_t* dst, std::size_t& clamped)
{
    std::int32_t out[kSamplesPerGroup];
    decodeGroup<Coding>(prev, group, out);
    clamped += clampAndPut<Coding>(out, kSamplesPerGroup, dst);
    return out[kSamplesPerGroup - 1];
}

// Decodes one whole group of the rows of one shape straight into `dst`;
// returns the group's last value, the next prev. Every pattern of a width
// family runs this one body with its own step: 9 to 14 bodies per coding
// instead of 37 keep the hot code small enough for the instruction cache,
// which groups of unpredictable patterns otherwise thrash.
template <class Coding, int Shape>
std::int32_t writeShape(std::int32_t prev, const std::uint8_t* group, std::uint8_t* dst, std::size_t& clamped,
                        std::int32_t step)
{
    constexpr RdacRow row = Coding::rows[Shape];
    constexpr auto range = static_cast<std::uint32_t>(Coding::high - Coding::low);
    static_assert((range & (range + 1)) == 0, "the range spans a power of two");
    std::int32_t x[17];
    reconstructShape<Coding, Shape>(prev, group, x, step);

    // Written as they are, so each value dies early; checked afterwards.
    [&]<int... J>(std::integer_sequence<int, J...>) __attribute__((always_inline)) {
        (put<Coding, J + 1 < kSamplesPerGroup>(dst + J * Coding::sampleBytes, x[J + 1]), ...);
    }(std::make_integer_sequence<int, 16>{});

    // Direct samples are always within range (the last one is the next
    // prev); a predicted sample can stray outside it. Offset to 0 ... range,
    // the OR of all of them exceeds `range` exactly when one of them does.
    std::uint32_t spread = 0;
    [&]<int... N>(std::integer_sequence<int, N...>) __attribute__((always_inline)) {
        ((spread |= isDirect(row, N + 1)
                        ? 0u
                        : static_cast<std::uint32_t>(x[N + 1]) - static_cast<std::uint32_t>(Coding::low)),
         ...);
    }(std::make_integer_sequence<int, 16>{});
    if (spread > range) [[unlikely]]
        return writeClamped<Coding>(prev, group, dst, clamped);
    return x[16];
}

template <class Coding>
std::int32_t writeZeroRow(std::int32_t, const std::uint8_t*, std::uint8_t* dst, std::size_t&, std::int32_t)
{
    std::memset(dst, 0, kSamplesPerGroup * Coding::sampleBytes);
    return 0;
}

// The case of one pattern: the body of its shape and its step.
struct GroupWriter {
    std::int32_t (*write)(std::int32_t prev, const std::uint8_t* group, std::uint8_t* dst, std::size_t& clamped,
                          std::int32_t step);
    std::int32_t step;
};

// Indexed by patternIndex().
template <class Coding>
constexpr std::array<GroupWriter, 256> kGroupWriters = []<std::size_t... I>(std::index_sequence<I...>) {
    constexpr auto entry = []<std::size_t Index>() -> GroupWriter {
        constexpr int pattern = static_cast<int>(patternOf(Index));
        if constexpr (Coding::rows[pattern].isZero())
            return {&writeZeroRow<Coding>, 0};
        else
            return {&writeShape<Coding, shapeOf<Coding>(pattern)>, Coding::rows[pattern].step};
    };
    return std::array<GroupWriter, 256>{entry.template operator()<I>()...};
}(std::make_index_sequence<256>{});

// Groups that lie wholly within `srcLen` bytes, counted from the start.
template <class Coding>
std::size_t wholeGroupsIn(std::size_t srcLen)
{
    const std::size_t inLastBlock = srcLen % kBlockBytes / Coding::groupBytes;
    return srcLen / kBlockBytes * Coding::groupsPerBlock +
           std::min<std::size_t>(inLastBlock, Coding::groupsPerBlock);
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
            prev = writer.write(prev, group, dst, clamped, writer.step);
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
    if (samples > std::numeric_limits<std::size_t>::max() / Coding::sampleBytes ||
        dstLen != samples * Coding::sampleBytes)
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

int32_t vs_decode_counting(const uint8_t* src, size_t srcLen, int32_t mode, size_t samples, uint8_t* dst,
                           size_t dstLen, size_t* clipped)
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

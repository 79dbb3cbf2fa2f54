#pragma once
// The RDAC group decoders, generated at compile time from the row tables: one
// straight-line function per pattern, chosen through a 256-entry table indexed
// by the two high nibbles. They back the exported decodeMT1, decodeMT2 and
// decodeMTP and the driver's rare cases (a partial last group, a group that
// needs clamping); the driver's hot path has its own vector form. Internal to
// the library (hidden visibility), so these calls bind here and cannot be
// interposed.

#include "takecodec/rdac_rows.h"

#include <algorithm>
#include <array>
#include <cstddef>
#include <cstdint>
#include <utility>

namespace tapegrove::takecodec {

// Sums wrap as 32-bit two's complement. Going through unsigned keeps that
// defined for every prev and every group, however far out of range.
constexpr std::int32_t add32(std::int32_t a, std::int32_t b)
{
    return static_cast<std::int32_t>(static_cast<std::uint32_t>(a) + static_cast<std::uint32_t>(b));
}

// floor((a + b) / 2) of the wrapped sum; >> on a negative value is an
// arithmetic shift in C++20.
constexpr std::int32_t mid32(std::int32_t a, std::int32_t b)
{
    return add32(a, b) >> 1;
}

// Index into the dispatch tables: the high nibbles of bytes 0 and 2.
inline unsigned patternIndex(const std::uint8_t* group)
{
    return (group[0] & 0xF0u) | (group[2] >> 4);
}

namespace detail {

[[gnu::always_inline]] inline std::uint32_t bigEndian32(const std::uint8_t* p)
{
    return std::uint32_t{p[0]} << 24 | std::uint32_t{p[1]} << 16 | std::uint32_t{p[2]} << 8 | p[3];
}

// The even and odd halves (even- and odd-numbered big-endian 16-bit words),
// each aligned to bit 63 so that 48-bit MT2 halves cut their fields exactly
// like 64-bit ones. Reads exactly groupBytes bytes.
template <class Coding>
struct Halves {
    std::uint64_t even;
    std::uint64_t odd;

    [[gnu::always_inline]] explicit Halves(const std::uint8_t* g)
    {
        // Each 32-bit load holds one even word on top of one odd word.
        const std::uint32_t v0 = bigEndian32(g), v1 = bigEndian32(g + 4), v2 = bigEndian32(g + 8);
        even = std::uint64_t{(v0 & 0xFFFF0000u) | (v1 >> 16)} << 32;
        odd = std::uint64_t{(v0 << 16) | (v1 & 0xFFFFu)} << 32;
        if constexpr (Coding::groupBytes == 16) {
            const std::uint32_t v3 = bigEndian32(g + 12);
            even |= (v2 & 0xFFFF0000u) | (v3 >> 16);
            odd |= (v2 << 16) | (v3 & 0xFFFFu);
        } else {
            even |= v2 & 0xFFFF0000u;
            odd |= v2 << 16;
        }
    }
};

// The two's-complement field of `width` bits that starts `top` bits below
// the half's top bit.
template <int Top, int Width>
[[gnu::always_inline]] constexpr std::int32_t field(std::uint64_t half)
{
    static_assert(Width > 0 && Top + Width <= 64);
    return static_cast<std::int32_t>(static_cast<std::int64_t>(half << Top) >> (64 - Width));
}

// Where each field starts, counted from the half's top: x[8] (j = 0) right
// below the prefix, x[1] (j = 7) last.
template <class Coding, int Pattern>
constexpr std::array<int, 8> fieldTops()
{
    std::array<int, 8> tops{};
    int top = prefixBits(Pattern);
    for (int j = 0; j < 8; ++j) {
        tops[j] = top;
        top += Coding::rows[Pattern].widths[j];
    }
    return tops;
}

// One level of prediction: every odd multiple n of H gets the mid of its two
// neighbours n - H and n + H, which earlier levels have finished.
template <int H>
[[gnu::always_inline]] inline void predictLevel(std::int32_t* x)
{
    [x]<int... I>(std::integer_sequence<int, I...>) __attribute__((always_inline))
    {
        ((x[(2 * I + 1) * H] = add32(x[(2 * I + 1) * H], mid32(x[2 * I * H], x[(2 * I + 2) * H]))), ...);
    }
    (std::make_integer_sequence<int, 8 / H>{});
}

} // namespace detail

// Reconstructs one group of a pattern known at compile time into x[1] ...
// x[16] (x[0] is prev). Straight-line code: every loop here runs over
// compile-time indices.
template <class Coding, int Pattern>
[[gnu::always_inline]] inline void reconstruct(std::int32_t prev, const std::uint8_t* group, std::int32_t* x)
{
    constexpr RdacRow row = Coding::rows[Pattern];
    static_assert(!row.isZero());
    constexpr std::array<int, 8> tops = detail::fieldTops<Coding, Pattern>();

    const detail::Halves<Coding> halves(group);
    x[0] = prev;
    [&]<std::size_t... J>(std::index_sequence<J...>) __attribute__((always_inline))
    {
        ((x[8 - J] = detail::field<tops[J], row.widths[J]>(halves.even) * row.step + row.offset()), ...);
        ((x[16 - J] = detail::field<tops[J], row.widths[J]>(halves.odd) * row.step + row.offset()), ...);
    }
    (std::make_index_sequence<8>{});

    if constexpr (row.depth == 0) {
        // No prediction: odd positions count double, prev is unused.
        [x]<int... I>(std::integer_sequence<int, I...>) __attribute__((always_inline))
        {
            ((x[2 * I + 1] *= 2), ...);
        }
        (std::make_integer_sequence<int, 8>{});
    }
    if constexpr (row.depth >= 3)
        detail::predictLevel<4>(x);
    if constexpr (row.depth >= 2)
        detail::predictLevel<2>(x);
    if constexpr (row.depth >= 1)
        detail::predictLevel<1>(x);

    // After the whole reconstruction: predictions use the unclamped values.
    if constexpr (row.clamps) {
        [x]<int... I>(std::integer_sequence<int, I...>) __attribute__((always_inline))
        {
            ((x[I + 1] = std::clamp(x[I + 1], Coding::low, Coding::high)), ...);
        }
        (std::make_integer_sequence<int, 16>{});
    }
}

template <class Coding, int Pattern>
void decodePattern(std::int32_t prev, const std::uint8_t* group, std::int32_t* out)
{
    std::int32_t x[17];
    reconstruct<Coding, Pattern>(prev, group, x);
    std::copy_n(x + 1, kSamplesPerGroup, out);
}

// Every zero row shares this case; the next group then starts from prev = 0.
inline void decodeZeroRow(std::int32_t, const std::uint8_t*, std::int32_t* out)
{
    std::fill_n(out, kSamplesPerGroup, 0);
}

// A 256-entry table, indexed by patternIndex(), of a function generated per
// pattern (Make<Pattern>()) or the shared zero-row function.
template <class Coding, class Function, auto Make, Function ZeroRow>
constexpr std::array<Function, 256> dispatchTable()
{
    return []<std::size_t... I>(std::index_sequence<I...>)
    {
        constexpr auto pick = []<std::size_t Index>() -> Function {
            constexpr int pattern = static_cast<int>(patternOf(Index));
            if constexpr (Coding::rows[pattern].isZero())
                return ZeroRow;
            else
                return Make.template operator()<pattern>();
        };
        return std::array<Function, 256>{pick.template operator()<I>()...};
    }
    (std::make_index_sequence<256>{});
}

using GroupDecoder = void (*)(std::int32_t prev, const std::uint8_t* group, std::int32_t* out);

template <class Coding>
inline constexpr std::array<GroupDecoder, 256> kGroupDecoders = dispatchTable<
    Coding, GroupDecoder, []<int P>() -> GroupDecoder { return &decodePattern<Coding, P>; }, &decodeZeroRow>();

template <class Coding>
inline void decodeGroup(std::int32_t prev, const std::uint8_t* group, std::int32_t* out)
{
    kGroupDecoders<Coding>[patternIndex(group)](prev, group, out);
}

} // namespace tapegrove::takecodec

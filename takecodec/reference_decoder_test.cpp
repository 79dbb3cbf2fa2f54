// The generated decoders against the slow reference, on random groups with
// random prev values, and the driver against the reference driver on random
// takes (block edges, partial last groups, short sources, clamps).
#include "takecodec/reference_decoder.h"
#include "takecodec/takecodec.h"
#include "takecodec/test_bytes.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cstdint>
#include <random>
#include <vector>

namespace {

using namespace tapegrove::takecodec;

void decodeFast(int mode, std::int32_t prev, const std::uint8_t* group, std::int32_t* out)
{
    (mode == 0 ? decodeMT1 : mode == 1 ? decodeMT2 : decodeMTP)(prev, group, out);
}

// prev as the driver passes it (within the range), and any 32-bit value, the
// extremes included, as another host may.
std::int32_t randomPrev(std::mt19937_64& random, int mode)
{
    const std::int32_t top = mode == 5 ? 8388607 : 32767;
    switch (random() % 4) {
        case 0:
            return static_cast<std::int32_t>(random());
        case 1: {
            constexpr std::int32_t extremes[] = {INT32_MIN, INT32_MAX, INT32_MIN + 1, INT32_MAX - 1, -1, 0};
            return extremes[random() % 6];
        }
        default:
            return static_cast<std::int32_t>(random() % (2u * top + 2)) - top - 1;
    }
}

TEST(ReferenceDecoder, RandomGroups)
{
    std::mt19937_64 random(20261216);
    for (const int mode : {0, 1, 5}) {
        SCOPED_TRACE(mode);
        for (int i = 0; i < 100000; ++i) {
            std::array<std::uint8_t, 16> group;
            for (auto& b : group)
                b = static_cast<std::uint8_t>(random());
            const std::int32_t prev = randomPrev(random, mode);
            std::array<std::int32_t, 16> out;
            decodeFast(mode, prev, group.data(), out.data());
            const auto expected = reference::decodeGroup(mode, prev, group.data());
            if (out != expected) {
                ADD_FAILURE() << "pattern " << patterns[(group[0] & 0xF0) | (group[2] >> 4)] << " prev " << prev
                              << " group " << ::testing::PrintToString(group);
                return;
            }
        }
    }
}

// Row 5 (clamping) with every field at its largest, then its smallest value.
const std::array<std::vector<std::uint8_t>, 2> kWideExtremes{hexBytes("5ffe5ffefbfbfbfbeff7eff7dfdfdfdf"),
                                                             hexBytes("60016001040404041008100820202020")};
const std::array<std::vector<std::uint8_t>, 2> kMt2Extremes{hexBytes("5ffb5ffbbeefbeefddf7ddf7"),
                                                            hexBytes("600460044110411022082208")};

TEST(ReferenceDecoder, RandomTakes)
{
    std::mt19937_64 random(1680);
    for (const int mode : {0, 1, 5}) {
        SCOPED_TRACE(mode);
        const std::size_t sampleBytes = mode == 5 ? 3 : 2;
        std::size_t clampedTakes = 0;
        for (int t = 0; t < 60; ++t) {
            // Up to three blocks, cut anywhere; ask for about as many samples
            // as the take holds, sometimes a few more.
            std::vector<std::uint8_t> src(random() % (3 * 32768 + 100));
            for (auto& b : src)
                b = static_cast<std::uint8_t>(random());
            // Random groups seldom reach full scale; groups of row 5 with every
            // field at an extreme leave prev there, so the next group often
            // clamps.
            const std::size_t groupBytes = mode == 1 ? 12 : 16;
            const std::size_t perBlock = mode == 1 ? 2730 : 2048;
            const auto& extremes = mode == 1 ? kMt2Extremes : kWideExtremes;
            for (std::size_t k = 0;; ++k) {
                const std::size_t at = k / perBlock * 32768 + k % perBlock * groupBytes;
                if (at + groupBytes > src.size())
                    break;
                if (random() % 3 == 0)
                    std::copy_n(extremes[random() % 2].begin(), groupBytes,
                                src.begin() + static_cast<std::ptrdiff_t>(at));
            }
            const std::size_t capacity = src.size() / 32768 * (mode == 1 ? 2730 : 2048) * 16;
            const std::size_t samples = random() % 3 == 0 ? random() % 5000 : capacity + random() % 40;
            const auto expected = reference::decodeTake(src.data(), src.size(), mode, samples);

            std::vector<std::uint8_t> dst(samples * sampleBytes, 0xCC);
            std::size_t clipped = 0;
            const std::int32_t code =
                vs_decode_counting(src.data(), src.size(), mode, samples, dst.data(), dst.size(), &clipped);
            ASSERT_EQ(code, expected.code) << t;
            ASSERT_EQ(clipped, expected.clipped) << t;
            ASSERT_TRUE(std::equal(expected.bytes.begin(), expected.bytes.end(), dst.begin())) << t;
            ASSERT_TRUE(std::all_of(dst.begin() + static_cast<std::ptrdiff_t>(expected.bytes.size()), dst.end(),
                                    [](std::uint8_t b) { return b == 0xCC; }))
                << t;
            clampedTakes += clipped > 0;
        }
        // Random bytes clamp often; the comparison above covered the clamp.
        EXPECT_GT(clampedTakes, 10u);
    }
}

} // namespace

// The test encoder round-trips through the library's decoder: every row that
// carries sound, in every mode, gives back a sine within the row's step, and
// the depth-0 row a click at its sample.
#include "testing/rdac_encoder.h"

#include "takecodec/rdac_rows.h"
#include "takecodec/takecodec.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <numbers>
#include <stdexcept>
#include <vector>

namespace {

using tapegrove::testkit::RdacEncoder;
namespace tc = tapegrove::takecodec;

const tc::RdacRows& rowsOf(int mode)
{
    return mode == RdacEncoder::kMt1 ? tc::kMt1Rows : mode == RdacEncoder::kMt2 ? tc::kMt2Rows : tc::kMtpRows;
}

std::vector<std::int32_t> decodeTake(const QByteArray& take, int mode, std::size_t samples)
{
    const std::size_t b = mode == RdacEncoder::kMtp ? 3 : 2;
    std::vector<std::uint8_t> dst(samples * b);
    size_t clipped = 0;
    const auto* src = reinterpret_cast<const std::uint8_t*>(take.constData());
    EXPECT_EQ(
        vs_decode_counting(src, static_cast<std::size_t>(take.size()), mode, samples, dst.data(), dst.size(), &clipped),
        0);
    EXPECT_EQ(clipped, 0u);
    std::vector<std::int32_t> values(samples);
    for (std::size_t i = 0; i < samples; ++i) {
        std::uint32_t u = 0;
        for (std::size_t j = 0; j < b; ++j)
            u |= std::uint32_t{dst[i * b + j]} << (8 * j);
        const int shift = 32 - 8 * static_cast<int>(b);
        values[i] = static_cast<std::int32_t>(u << shift) >> shift;
    }
    return values;
}

std::int64_t worstError(const std::vector<std::int32_t>& a, const std::vector<std::int32_t>& b)
{
    std::int64_t worst = 0;
    for (std::size_t i = 0; i < a.size(); ++i)
        worst = std::max<std::int64_t>(worst, std::abs(std::int64_t{a[i]} - b[i]));
    return worst;
}

// A sine of a period of 64 samples, over more than one MT2 block, at an
// amplitude the row's fields hold.
TEST(RdacEncoder, SineRoundTripsInEveryRow)
{
    for (const int mode : {RdacEncoder::kMt1, RdacEncoder::kMt2, RdacEncoder::kMtp}) {
        const double top = mode == RdacEncoder::kMtp ? 8388607 : 32767;
        for (int pattern = 0; pattern < tc::kPatternCount; ++pattern) {
            const tc::RdacRow& row = rowsOf(mode)[pattern];
            if (row.isZero())
                continue;
            SCOPED_TRACE(::testing::Message() << "mode " << mode << " pattern " << pattern);
            const double amplitude =
                std::min({0.9 * top, std::ldexp(1.0, row.widths[0] - 2) * row.step, 300.0 * row.step});
            // Sample -1, the first group's prev, is 0: the sine starts from there.
            std::vector<std::int32_t> sine(2730 * 16 + 100);
            for (std::size_t i = 0; i < sine.size(); ++i)
                sine[i] =
                    static_cast<std::int32_t>(std::lround(amplitude * std::sin(2 * std::numbers::pi * (i + 1) / 64.0)));

            const RdacEncoder encoder(mode, pattern);
            const QByteArray take = encoder.take(sine);
            ASSERT_EQ(take.size() % 32768, 0);
            EXPECT_LE(worstError(decodeTake(take, mode, sine.size()), sine), encoder.step());
        }
    }
}

TEST(RdacEncoder, ClickAtAKnownSample)
{
    for (const int mode : {RdacEncoder::kMt1, RdacEncoder::kMt2, RdacEncoder::kMtp}) {
        SCOPED_TRACE(mode);
        std::vector<std::int32_t> click(5000, 0);
        click[1234] = mode == RdacEncoder::kMtp ? -6000000 : 20000;
        const RdacEncoder encoder(mode, 30);
        const std::vector<std::int32_t> decoded = decodeTake(encoder.take(click), mode, click.size());
        EXPECT_LE(worstError(decoded, click), encoder.step());
        const auto loudest = std::max_element(decoded.begin(), decoded.end(),
                                              [](std::int32_t a, std::int32_t b) { return std::abs(a) < std::abs(b); });
        EXPECT_EQ(loudest - decoded.begin(), 1234);
    }
}

TEST(RdacEncoder, GroupReportsTheNextPrev)
{
    const RdacEncoder encoder(RdacEncoder::kMt2, 21);
    const std::array<std::int32_t, 16> samples{100, 200, 300, 400, 500, 600, 700, 800,
                                               700, 600, 500, 400, 300, 200, 100, 0};
    std::int32_t last = 0;
    const auto group = encoder.group(-50, samples, &last);
    std::array<std::int32_t, 16> out{};
    decodeMT2(-50, group.data(), out.data());
    EXPECT_EQ(out[15], last);
    EXPECT_EQ(patterns[(group[0] & 0xF0) | (group[2] >> 4)], 21u);
    for (int i = 0; i < 16; ++i)
        EXPECT_LE(std::abs(out[i] - samples[i]), encoder.step()) << i;
}

TEST(RdacEncoder, RefusesRowsWithoutSound)
{
    EXPECT_THROW(RdacEncoder(RdacEncoder::kMt1, 0), std::invalid_argument);
    EXPECT_THROW(RdacEncoder(RdacEncoder::kMt2, 36), std::invalid_argument);
    EXPECT_THROW(RdacEncoder(2, 5), std::invalid_argument);
    EXPECT_THROW(RdacEncoder(RdacEncoder::kMtp, 37), std::invalid_argument);
    EXPECT_NO_THROW(RdacEncoder(RdacEncoder::kMtp, 0));
}

} // namespace

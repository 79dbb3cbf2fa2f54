#include "testing/rdac_encoder.h"

#include "takecodec/rdac_rows.h"

#include <algorithm>
#include <stdexcept>

namespace tapegrove::testkit {
namespace {

using takecodec::RdacRow;

const RdacRow& rowOf(int mode, int pattern)
{
    if (pattern < 0 || pattern >= takecodec::kPatternCount)
        throw std::invalid_argument("RdacEncoder: no such pattern");
    switch (mode) {
        case RdacEncoder::kMt1:
            return takecodec::kMt1Rows[pattern];
        case RdacEncoder::kMt2:
            return takecodec::kMt2Rows[pattern];
        case RdacEncoder::kMtp:
            return takecodec::kMtpRows[pattern];
        default:
            throw std::invalid_argument("RdacEncoder: no such mode");
    }
}

std::int64_t floorDiv(std::int64_t a, std::int64_t b)
{
    const std::int64_t q = a / b;
    return q * b > a ? q - 1 : q;
}

std::int64_t midOf(std::int64_t a, std::int64_t b)
{
    return floorDiv(a + b, 2);
}

} // namespace

RdacEncoder::RdacEncoder(int mode, int pattern) : m_mode(mode), m_pattern(pattern)
{
    if (rowOf(mode, pattern).isZero())
        throw std::invalid_argument("RdacEncoder: this row carries no sound in this mode");
}

int RdacEncoder::groupBytes() const
{
    return m_mode == kMt2 ? 12 : 16;
}

std::int32_t RdacEncoder::step() const
{
    return rowOf(m_mode, m_pattern).step;
}

std::array<std::uint8_t, 16> RdacEncoder::group(std::int32_t prev, std::span<const std::int32_t, 16> samples,
                                                std::int32_t* decodedLast) const
{
    const RdacRow& row = rowOf(m_mode, m_pattern);
    const int prefix = takecodec::prefixBits(m_pattern);

    // Quantise in the decoder's order, each residual against what the
    // decoder will have reconstructed by then.
    std::int64_t fields[17] = {};
    std::int64_t x[17] = {};
    x[0] = prev;
    auto quantise = [&](int n, std::int64_t target, int scale) {
        const std::int64_t width = takecodec::widthOf(row, n);
        const std::int64_t unit = std::int64_t{row.step} * scale;
        const std::int64_t f = floorDiv(target - std::int64_t{row.offset()} * scale + unit / 2, unit);
        fields[n] = std::clamp(f, -(std::int64_t{1} << (width - 1)), (std::int64_t{1} << (width - 1)) - 1);
        return (fields[n] * row.step + row.offset()) * scale;
    };
    for (int n = 1; n <= 16; ++n) {
        if (takecodec::isDirect(row, n))
            x[n] = quantise(n, samples[n - 1], row.depth == 0 && n % 2 == 1 ? 2 : 1);
    }
    for (int h = row.depth == 0 ? 0 : 1 << (row.depth - 1); h >= 1; h /= 2) {
        for (int n = h; n <= 16; n += 2 * h) {
            const std::int64_t predicted = midOf(x[n - h], x[n + h]);
            x[n] = quantise(n, samples[n - 1] - predicted, 1) + predicted;
        }
    }
    if (decodedLast)
        *decodedLast = static_cast<std::int32_t>(x[16]);

    // The pattern's code tops both halves: the first nibble pair that maps to it.
    unsigned index = 0;
    while (takecodec::patternOf(index) != static_cast<std::uint32_t>(m_pattern))
        ++index;
    std::uint64_t halves[2] = {(index >> 4) >> (4 - prefix), (index & 15u) >> (4 - prefix)};
    for (int half = 0; half < 2; ++half) {
        for (int j = 0; j < 8; ++j) {
            const int width = row.widths[j];
            halves[half] = halves[half] << width
                           | (static_cast<std::uint64_t>(fields[8 * half + 8 - j]) & ((std::uint64_t{1} << width) - 1));
        }
    }
    std::array<std::uint8_t, 16> bytes{};
    const int words = groupBytes() / 4;
    for (int half = 0; half < 2; ++half) {
        for (int w = 0; w < words; ++w) {
            const auto word = static_cast<std::uint16_t>(halves[half] >> (16 * (words - 1 - w)));
            bytes[4 * w + 2 * half] = static_cast<std::uint8_t>(word >> 8);
            bytes[4 * w + 2 * half + 1] = static_cast<std::uint8_t>(word);
        }
    }
    return bytes;
}

QByteArray RdacEncoder::take(std::span<const std::int32_t> samples) const
{
    const qsizetype size = groupBytes();
    const qsizetype perBlock = m_mode == kMt2 ? 2730 : 2048;
    const qsizetype groups = (static_cast<qsizetype>(samples.size()) + 15) / 16;
    const qsizetype blocks = std::max<qsizetype>(1, (groups + perBlock - 1) / perBlock);
    QByteArray payload(blocks * takecodec::kBlockBytes, '\0');

    std::int32_t prev = 0;
    for (qsizetype k = 0; k < blocks * perBlock; ++k) {
        // The last group's tail holds its last sample: dropping to silence
        // inside the group would disturb the predictions of the real samples.
        std::array<std::int32_t, 16> chunk{};
        const qsizetype count = static_cast<qsizetype>(samples.size());
        for (qsizetype j = 0; j < 16 && 16 * k < count; ++j)
            chunk[j] = samples[std::min(16 * k + j, count - 1)];
        const auto bytes = group(prev, chunk, &prev);
        std::copy_n(bytes.begin(), size, payload.begin() + k / perBlock * takecodec::kBlockBytes + k % perBlock * size);
    }
    return payload;
}

} // namespace tapegrove::testkit

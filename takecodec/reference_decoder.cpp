#include "takecodec/reference_decoder.h"

#include "takecodec/rdac_rows.h"

#include <stdexcept>

namespace tapegrove::takecodec::reference {
namespace {

struct Mode {
    int groupBytes;
    int groupsPerBlock;
    int sampleBytes;
    std::int64_t low;
    std::int64_t high;
    const RdacRows* rows;
};

Mode modeOf(int mode)
{
    switch (mode) {
        case 0:
            return {16, 2048, 2, -32768, 32767, &kMt1Rows};
        case 1:
            return {12, 2730, 2, -32768, 32767, &kMt2Rows};
        case 5:
            return {16, 2048, 3, -8388608, 8388607, &kMtpRows};
        default:
            throw std::invalid_argument("mode");
    }
}

// Wraps to 32-bit two's complement.
std::int64_t wrap(std::int64_t v)
{
    std::int64_t m = v % 4294967296;
    if (m < 0)
        m += 4294967296;
    return m >= 2147483648 ? m - 4294967296 : m;
}

std::int64_t floorHalf(std::int64_t v)
{
    return v >= 0 ? v / 2 : -((-v + 1) / 2);
}

} // namespace

std::array<std::int32_t, 16> decodeGroup(int mode, std::int32_t prev, const std::uint8_t* group)
{
    const Mode m = modeOf(mode);
    const int pattern = static_cast<int>(patternOf((group[0] & 0xF0u) | (group[2] >> 4)));
    const RdacRow& row = (*m.rows)[pattern];
    std::array<std::int32_t, 16> out{};
    if (row.isZero())
        return out;

    // Bits of each half, most significant first: the even half is words 0, 2,
    // 4, ... and the odd half words 1, 3, 5, ...
    std::vector<int> halfBits[2];
    for (int w = 0; w < m.groupBytes / 2; ++w) {
        const unsigned word = group[2 * w] * 256u + group[2 * w + 1];
        for (int b = 15; b >= 0; --b)
            halfBits[w % 2].push_back((word >> b) & 1);
    }

    std::int64_t x[17] = {};
    x[0] = prev;
    for (int half = 0; half < 2; ++half) {
        std::size_t at = static_cast<std::size_t>(prefixBits(pattern));
        for (int j = 0; j < 8; ++j) {
            const int width = row.widths[j];
            std::int64_t f = 0;
            for (int b = 0; b < width; ++b)
                f = f * 2 + halfBits[half].at(at++);
            if (f >= (std::int64_t{1} << (width - 1)))
                f -= std::int64_t{1} << width;
            x[8 * half + 8 - j] = f * row.step + row.step / 2;
        }
        if (at != halfBits[half].size())
            throw std::logic_error("row does not fill its half");
    }

    if (row.depth == 0) {
        for (int n = 1; n <= 16; n += 2)
            x[n] = wrap(2 * x[n]);
    }
    for (int h = row.depth == 0 ? 0 : 1 << (row.depth - 1); h >= 1; h /= 2) {
        for (int n = h; n <= 16; n += 2 * h)
            x[n] = wrap(x[n] + floorHalf(wrap(x[n - h] + x[n + h])));
    }
    for (int n = 1; n <= 16; ++n) {
        if (row.clamps)
            x[n] = x[n] < m.low ? m.low : x[n] > m.high ? m.high : x[n];
        out[n - 1] = static_cast<std::int32_t>(x[n]);
    }
    return out;
}

TakeResult decodeTake(const std::uint8_t* src, std::size_t srcLen, int mode, std::size_t samples)
{
    const Mode m = modeOf(mode);
    TakeResult result;
    std::int32_t prev = 0;
    for (std::size_t k = 0; 16 * k < samples; ++k) {
        const std::size_t offset = k / m.groupsPerBlock * 32768 + k % m.groupsPerBlock * m.groupBytes;
        if (offset > srcLen || srcLen - offset < static_cast<std::size_t>(m.groupBytes)) {
            result.code = 3;
            return result;
        }
        std::uint8_t group[16] = {};
        for (int i = 0; i < m.groupBytes; ++i)
            group[i] = src[offset + i];
        const auto out = decodeGroup(mode, prev, group);
        prev = out[15];
        for (std::size_t j = 0; j < 16 && 16 * k + j < samples; ++j) {
            std::int64_t v = out[j];
            if (v < m.low || v > m.high) {
                v = v < m.low ? m.low : m.high;
                ++result.clipped;
            }
            for (int b = 0; b < m.sampleBytes; ++b)
                result.bytes.push_back(static_cast<std::uint8_t>((v >> (8 * b)) & 0xFF));
        }
    }
    return result;
}

} // namespace tapegrove::takecodec::reference

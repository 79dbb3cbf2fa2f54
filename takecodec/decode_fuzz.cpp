// Feeds arbitrary takes to vs_decode_counting. The first bytes choose the
// mode (any 32-bit value, mostly 0, 1 and 5), how many samples to ask for and
// whether dst is sized right; the rest is the take. A few groups are also
// decoded directly with a prev taken from the input, however far out of range.
#include "takecodec/takecodec.h"

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    if (size < 8)
        return 0;
    const std::uint8_t selector = data[0];
    std::int32_t mode = selector % 4 == 3 ? 5 : selector % 4 == 2 ? 1 : 0;
    if (selector >= 0xF0) {
        std::memcpy(&mode, data + 1, sizeof mode);
    }
    std::uint32_t prev;
    std::memcpy(&prev, data + 1, sizeof prev);
    const std::size_t wanted = (std::size_t{data[5]} << 8 | data[6]) * 7;
    const bool badSize = data[7] == 0xEE;
    data += 8;
    size -= 8;

    const std::size_t sampleBytes = mode == 5 ? 3 : 2;
    const std::size_t dstLen = wanted * sampleBytes + (badSize ? 1 : 0);
    std::vector<std::uint8_t> dst(dstLen + 1, 0xCC);
    std::size_t clipped = 12345;
    const std::int32_t code = vs_decode_counting(data, size, mode, wanted, dst.data(), dstLen, &clipped);
    if (code < 0 || code > 3 || clipped > wanted || dst[dstLen] != 0xCC)
        std::abort();
    if (vs_decode(data, size, mode, wanted, dst.data(), dstLen) != (code == 0 && clipped > 0 ? 4 : code))
        std::abort();

    std::int32_t out[16];
    for (std::size_t at = 0; at + 16 <= size && at < 64 * 16; at += 16) {
        const auto p = static_cast<std::int32_t>(prev + static_cast<std::uint32_t>(at));
        decodeMT1(p, data + at, out);
        decodeMT2(p, data + at, out);
        decodeMTP(p, data + at, out);
    }
    return 0;
}

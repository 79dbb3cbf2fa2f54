#pragma once
// A slow, obvious RDAC decoder for the tests: it walks the row tables with
// plain loops, reads fields bit by bit and does its sums in 64 bits, wrapping
// to 32 explicitly. The library's generated decoders must match it exactly.

#include <array>
#include <cstddef>
#include <cstdint>
#include <vector>

namespace tapegrove::takecodec::reference {

// One group of mode 0 (MT1), 1 (MT2) or 5 (MTP), given prev.
std::array<std::int32_t, 16> decodeGroup(int mode, std::int32_t prev, const std::uint8_t* group);

struct TakeResult {
    std::int32_t code = 0;
    std::vector<std::uint8_t> bytes; // what was written: samples * bytes per sample, or less on code 3
    std::size_t clipped = 0;
};

// The decode driver, written the long way; `samples` must be small enough to allocate.
TakeResult decodeTake(const std::uint8_t* src, std::size_t srcLen, int mode, std::size_t samples);

} // namespace tapegrove::takecodec::reference

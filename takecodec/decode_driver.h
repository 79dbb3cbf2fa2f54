#pragma once
// The decode driver behind vs_decode_counting and vs_decode. Internal to the
// library, so that its exported wrappers bind to it locally.

#include <cstddef>
#include <cstdint>

namespace tapegrove::takecodec {

std::int32_t decodeTake(const std::uint8_t* src, std::size_t srcLen, std::int32_t mode, std::size_t samples,
                        std::uint8_t* dst, std::size_t dstLen, std::size_t* clipped);

} // namespace tapegrove::takecodec

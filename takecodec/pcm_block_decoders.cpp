// Blocks of plain linear PCM, widened to 32-bit values at their native scale.
#include "takecodec/takecodec.h"

namespace {

// Sign extension of a `bits`-wide two's-complement value.
template <int Bits>
constexpr int32_t signExtend(uint32_t value)
{
    return static_cast<int32_t>(value << (32 - Bits)) >> (32 - Bits);
}

} // namespace

extern "C" {

void decodeM16(const uint8_t* in, int32_t* out)
{
    for (int i = 0; i < 16; ++i, in += 2)
        out[i] = signExtend<16>(uint32_t{in[0]} << 8 | in[1]);
}

void decodeM24(const uint8_t* in, int32_t* out)
{
    for (int i = 0; i < 16; ++i, in += 3)
        out[i] = signExtend<24>(uint32_t{in[0]} << 16 | uint32_t{in[1]} << 8 | in[2]);
}

void decodeCDR(const uint8_t* in, int32_t* out)
{
    for (int i = 0; i < 32; ++i, in += 2)
        out[i] = signExtend<16>(uint32_t{in[1]} << 8 | in[0]);
}

} // extern "C"

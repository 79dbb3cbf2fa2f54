// The exported pattern table, spelled out for hosts that read it; the library's
// own decoders dispatch through tables generated from the same rule.
#include "takecodec/rdac_rows.h"
#include "takecodec/takecodec.h"

// Row: high nibble of byte 0; column: high nibble of byte 2.
extern "C" constexpr uint32_t patterns[256] = {
    0,  0,  0,  0,  1,  1,  1,  1,  2,  2,  2,  2,  3,  3,  3,  3,  // byte 0 nibble 0
    0,  0,  0,  0,  1,  1,  1,  1,  2,  2,  2,  2,  3,  3,  3,  3,  // byte 0 nibble 1
    0,  0,  0,  0,  1,  1,  1,  1,  2,  2,  2,  2,  3,  3,  3,  3,  // byte 0 nibble 2
    0,  0,  0,  0,  1,  1,  1,  1,  2,  2,  2,  2,  3,  3,  3,  3,  // byte 0 nibble 3
    4,  4,  4,  4,  5,  5,  5,  5,  6,  6,  6,  6,  7,  7,  7,  7,  // byte 0 nibble 4
    4,  4,  4,  4,  5,  5,  5,  5,  6,  6,  6,  6,  7,  7,  7,  7,  // byte 0 nibble 5
    4,  4,  4,  4,  5,  5,  5,  5,  6,  6,  6,  6,  7,  7,  7,  7,  // byte 0 nibble 6
    4,  4,  4,  4,  5,  5,  5,  5,  6,  6,  6,  6,  7,  7,  7,  7,  // byte 0 nibble 7
    8,  8,  8,  8,  9,  9,  9,  9,  10, 10, 10, 10, 11, 11, 11, 11, // byte 0 nibble 8
    8,  8,  8,  8,  9,  9,  9,  9,  10, 10, 10, 10, 11, 11, 11, 11, // byte 0 nibble 9
    8,  8,  8,  8,  9,  9,  9,  9,  10, 10, 10, 10, 11, 11, 11, 11, // byte 0 nibble 10
    8,  8,  8,  8,  9,  9,  9,  9,  10, 10, 10, 10, 11, 11, 11, 11, // byte 0 nibble 11
    12, 12, 13, 13, 14, 14, 15, 15, 16, 16, 17, 17, 18, 18, 19, 19, // byte 0 nibble 12
    12, 12, 13, 13, 14, 14, 15, 15, 16, 16, 17, 17, 18, 18, 19, 19, // byte 0 nibble 13
    20, 20, 21, 21, 22, 22, 23, 23, 24, 24, 25, 26, 27, 28, 29, 30, // byte 0 nibble 14
    20, 20, 21, 21, 22, 22, 23, 23, 24, 24, 31, 32, 33, 34, 35, 36, // byte 0 nibble 15
};

namespace {

constexpr bool matchesRule()
{
    for (unsigned i = 0; i < 256; ++i) {
        if (patterns[i] != tapegrove::takecodec::patternOf(i))
            return false;
    }
    return true;
}
static_assert(matchesRule());

} // namespace

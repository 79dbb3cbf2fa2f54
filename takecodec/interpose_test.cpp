// This program defines its own `patterns`, `decodeMT1`, `decodeMT2`,
// `decodeMTP` and `vs_decode_counting`, exported to the dynamic linker, as
// another library in the same process might. The library's own calls must
// still reach its own code.
#include "takecodec/takecodec.h"

#include <gtest/gtest.h>

#include <array>
#include <vector>

extern "C" {

const uint32_t patterns[256] = {};

void decodeMT1(int32_t, const uint8_t*, int32_t* out)
{
    std::fill_n(out, 16, 1111);
}

void decodeMT2(int32_t, const uint8_t*, int32_t* out)
{
    std::fill_n(out, 16, 2222);
}

void decodeMTP(int32_t, const uint8_t*, int32_t* out)
{
    std::fill_n(out, 16, 5555);
}

int32_t vs_decode_counting(const uint8_t*, size_t, int32_t, size_t, uint8_t*, size_t, size_t*)
{
    return 99;
}

// The duplicate `patterns` is this test's point; AddressSanitizer would
// otherwise stop the program at start-up for it.
const char* __asan_default_options()
{
    return "detect_odr_violation=0";
}

} // extern "C"

namespace {

// vs_decode reaches the library's driver, which reaches the library's group
// decoders: the recorder's MTP pattern-36 group decodes as it should.
TEST(Interposition, LibraryBindsToItself)
{
    std::vector<std::uint8_t> src(16, 0);
    src[0] = 0xF0;
    src[2] = 0xF0;
    std::vector<std::uint8_t> dst(48);
    ASSERT_EQ(vs_decode(src.data(), src.size(), 5, 16, dst.data(), dst.size()), VS_DECODE_OK);
    const std::array<int, 16> expected{7, 7, 10, 6, 11, 9, 10, 4, 11, 10, 13, 8, 13, 10, 11, 4};
    for (std::size_t i = 0; i < 16; ++i) {
        EXPECT_EQ(dst[3 * i], expected[i]) << i;
        EXPECT_EQ(dst[3 * i + 1], 0) << i;
    }
    // MT1 and MT2 too: pattern 36 is a zero row there, the stand-ins are not.
    std::vector<std::uint8_t> zero(32, 0xFF);
    ASSERT_EQ(vs_decode(src.data(), src.size(), 0, 16, zero.data(), zero.size()), VS_DECODE_OK);
    EXPECT_EQ(zero, std::vector<std::uint8_t>(32, 0));
    zero.assign(32, 0xFF);
    ASSERT_EQ(vs_decode(src.data(), 12, 1, 16, zero.data(), zero.size()), VS_DECODE_OK);
    EXPECT_EQ(zero, std::vector<std::uint8_t>(32, 0));
}

} // namespace

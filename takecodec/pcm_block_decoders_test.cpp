#include "takecodec/takecodec.h"
#include "takecodec/test_bytes.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

using tapegrove::takecodec::hexBytes;

TEST(PcmBlockDecoders, WidenEverySample)
{
    std::vector<std::uint8_t> in = hexBytes("8000 7fff ffff 0001");
    in.resize(32, 0x12);
    std::vector<std::int32_t> out(16, 99);
    decodeM16(in.data(), out.data());
    EXPECT_EQ(std::vector<std::int32_t>(out.begin(), out.begin() + 5),
              (std::vector<std::int32_t>{-32768, 32767, -1, 1, 0x1212}));
    EXPECT_EQ(out[15], 0x1212);

    in = hexBytes("800000 7fffff fffffe");
    in.resize(48, 0x81);
    out.assign(16, 99);
    decodeM24(in.data(), out.data());
    EXPECT_EQ(std::vector<std::int32_t>(out.begin(), out.begin() + 4),
              (std::vector<std::int32_t>{-8388608, 8388607, -2, 0x818181 - 0x1000000}));
    EXPECT_EQ(out[15], 0x818181 - 0x1000000);

    // Little-endian frames: left then right.
    in = hexBytes("0180 ff7f 0000 ffff");
    in.resize(64, 0x7f);
    out.assign(32, 99);
    decodeCDR(in.data(), out.data());
    EXPECT_EQ(std::vector<std::int32_t>(out.begin(), out.begin() + 5),
              (std::vector<std::int32_t>{-32767, 32767, 0, -1, 0x7f7f}));
    EXPECT_EQ(out[31], 0x7f7f);
}

} // namespace

#include "archive/recording_mode.h"

#include <gtest/gtest.h>

#include <vector>

namespace tapegrove {
namespace {

TEST(RecordingModeTest, GeometryOfEveryMode)
{
    struct Case {
        int code;
        const char* name;
        bool supported;
        std::int64_t groupsPerBlock;
        std::int64_t groupBytes;
        int bytesPerSample;
    };
    const std::vector<Case> cases = {
        {0, "MT1", true, 2048, 16, 2},
        {1, "MT2", true, 2730, 12, 2},
        {5, "MTP", true, 2048, 16, 3},
        {2, "Não suportado (2)", false, 2048, 16, 2},
        {-1, "Não suportado (-1)", false, 2048, 16, 2},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.code);
        const RecordingMode mode(c.code);
        EXPECT_EQ(mode.name(), QString::fromUtf8(c.name));
        EXPECT_EQ(mode.supported(), c.supported);
        EXPECT_EQ(mode.groupsPerBlock(), c.groupsPerBlock);
        EXPECT_EQ(mode.groupBytes(), c.groupBytes);
        EXPECT_EQ(mode.bytesPerSample(), c.bytesPerSample);
        // A group's bytes fit its block; only whole blocks count.
        EXPECT_LE(mode.groupsPerBlock() * mode.groupBytes(), RecordingMode::kBlockBytes);
        EXPECT_EQ(mode.capacity(3 * 32768 + 32767), 3 * c.groupsPerBlock * 16);
        EXPECT_EQ(mode.capacity(32767), 0);
    }
    EXPECT_EQ(RecordingMode(5).fullScale(), 8388608.0f);
    EXPECT_EQ(RecordingMode(1).fullScale(), 32768.0f);
}

} // namespace
} // namespace tapegrove

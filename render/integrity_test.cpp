#include "render/integrity.h"

#include <gtest/gtest.h>

namespace tapegrove {
namespace {

using Ranges = std::vector<DamageRange>;

TEST(IntegrityTest, MergeJoinsOverlappingAndTouchingRanges)
{
    const struct {
        Ranges input;
        Ranges expected;
    } cases[] = {
        {{}, {}},
        {{{0, 10}, {10, 20}}, {{0, 20}}},
        {{{0, 10}, {11, 20}}, {{0, 10}, {11, 20}}},
        {{{4000, 9000}, {1000, 5000}}, {{1000, 9000}}},
        {{{0, 100}, {20, 30}}, {{0, 100}}}, // a range inside another
        {{{50, 60}, {0, 10}, {5, 52}, {70, 80}}, {{0, 60}, {70, 80}}},
        {{{5, 6}, {5, 9}, {5, 7}}, {{5, 9}}}, // equal lower bounds
    };
    for (const auto& c : cases)
        EXPECT_EQ(Integrity::merge(c.input), c.expected);
}

TEST(IntegrityTest, ClockAndDescribe)
{
    EXPECT_EQ(Integrity::clock(0, 44100), QStringLiteral("0:00.00"));
    EXPECT_EQ(Integrity::clock(2709504, 44100), QStringLiteral("1:01.44"));
    EXPECT_EQ(Integrity::clock(48000 * 5, 48000), QStringLiteral("0:05.00"));
    EXPECT_EQ(Integrity::clock(48000 * 3600 + 24000, 48000), QStringLiteral("60:00.50"));
    // 59.999 s rounds up inside the seconds field, as printf does.
    EXPECT_EQ(Integrity::clock(47999 + 48000 * 59, 48000), QStringLiteral("0:60.00"));

    EXPECT_EQ(Integrity::describe({}, 48000), QString());
    EXPECT_EQ(Integrity::describe({{72000, 96000}, {48000 * 65, 48000 * 66 + 12000}}, 48000),
              QStringLiteral("0:01.50–0:02.00, 1:05.00–1:06.25"));
}

} // namespace
} // namespace tapegrove

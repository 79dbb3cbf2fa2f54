#include "model/clock_text.h"

#include "testing/qt_printers.h"

#include <gtest/gtest.h>

namespace tapegrove {
namespace {

TEST(Clock, MinutesAndSecondsWithTheFractionDropped)
{
    const std::pair<double, const char*> rows[] = {
        {0, "0:00"}, {59.99, "0:59"}, {60, "1:00"}, {7325, "122:05"}, {3599.5, "59:59"},
    };
    for (const auto& [seconds, text] : rows)
        EXPECT_EQ(clock(seconds), QString::fromLatin1(text)) << seconds;
}

} // namespace
} // namespace tapegrove

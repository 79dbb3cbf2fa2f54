#include "base/number_text.h"

#include <gtest/gtest.h>

#include <clocale>

namespace tapegrove {
namespace {

TEST(NumberText, MatchesCFormatsWhateverTheLocale)
{
    // A decimal-comma locale, where installed, must not change the output.
    std::setlocale(LC_ALL, "pt_BR.UTF-8");
    struct Case {
        QString got;
        const char* want;
    };
    const Case cases[] = {
        {fixedText(92.5, 3), "92.500"},
        {fixedText(0.5, 0), "0"}, // ties to even, as C's %.0f
        {fixedText(1.5, 0), "2"},
        {fixedText(2.5, 0), "2"},
        {fixedText(-0.0004, 3), "-0.000"},
        {shortText(120.0), "120"},
        {shortText(0.1), "0.1"},
        {shortText(1234567.0), "1.23457e+06"},
        {integerText(-9223372036854775807LL - 1), "-9223372036854775808"},
        {integerText(42), "42"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(c.got, QLatin1String(c.want));
    std::setlocale(LC_ALL, "C");
}

} // namespace
} // namespace tapegrove

#include "discreader/command_line.h"

#include <gtest/gtest.h>

#include <vector>

namespace tapegrove {
namespace {

TEST(CommandLine, AttemptsAreWholeNumbersClampedToOneToTwenty)
{
    const std::vector<std::pair<std::string_view, std::optional<int>>> cases = {
        {"3", 3},    {"1", 1}, {"20", 20}, {"0", 1},   {"-3", 1},  {"50", 20},
        {"abc", {}}, {"", {}}, {"3x", {}}, {" 3", {}}, {"+3", {}}, {"99999999999999999999", {}},
    };
    for (const auto& [text, expected] : cases)
        EXPECT_EQ(CommandLine::parseAttempts(text), expected) << '"' << text << '"';
}

TEST(CommandLine, IdsAreDecimalAndNeverDefaultToRoot)
{
    const std::vector<std::pair<std::string_view, std::optional<std::uint32_t>>> cases = {
        {"0", 0u},
        {"1000", 1000u},
        {"4294967294", 4294967294u},
        {"4294967295", {}},
        {"99999999999", {}},
        {"-1", {}},
        {"abc", {}},
        {"", {}},
        {"+5", {}},
        {"12a", {}},
        {" 7", {}},
    };
    for (const auto& [text, expected] : cases)
        EXPECT_EQ(CommandLine::parseId(text), expected) << '"' << text << '"';
}

TEST(CommandLine, DamageRangeReadsLikeTheCFormatButRejectsOverflow)
{
    struct Case {
        std::string_view text;
        bool valid;
        std::int64_t first;
        std::int64_t last;
    };
    const std::vector<Case> cases = {
        {"100-199", true, 100, 199},
        {"100", true, 100, -1},
        {"abc", true, -1, -1},
        {"5-x", true, 5, -1},
        {" 7- 9", true, 7, 9},
        {"-5-10", true, -5, 10},
        {"+3-+4", true, 3, 4},
        {"8-9junk", true, 8, 9},
        {"", true, -1, -1},
        {"99999999999999999999-1", false, 0, 0},
        {"1-99999999999999999999", false, 0, 0},
    };
    for (const Case& c : cases) {
        const std::optional<SimulatedDamage> damage = CommandLine::parseDamage(c.text);
        ASSERT_EQ(damage.has_value(), c.valid) << '"' << c.text << '"';
        if (damage) {
            EXPECT_EQ(damage->first, c.first) << '"' << c.text << '"';
            EXPECT_EQ(damage->last, c.last) << '"' << c.text << '"';
        }
    }
}

TEST(CommandLine, ReadsArgumentsByPosition)
{
    std::string error;
    std::vector<std::string_view> arguments = {"/dev/sr0", "/x/CD.vsimg", "/w/progresso", "/w/cancelar",
                                               "50",       "1000",        "100"};
    std::optional<CommandLine> line = CommandLine::parse(arguments, error);
    ASSERT_TRUE(line) << error;
    EXPECT_EQ(line->device, "/dev/sr0");
    EXPECT_EQ(line->image, "/x/CD.vsimg");
    EXPECT_EQ(line->progress, "/w/progresso");
    EXPECT_EQ(line->cancel, "/w/cancelar");
    EXPECT_EQ(line->attempts, 20);
    EXPECT_EQ(line->owner, 1000u);
    EXPECT_EQ(line->group, 100u);
    EXPECT_EQ(line->damage.first, -1);

    // The option counts only with its range after it, and only when spelled exactly.
    arguments.push_back("--simular-ruins");
    line = CommandLine::parse(arguments, error);
    ASSERT_TRUE(line);
    EXPECT_EQ(line->damage.first, -1);
    arguments.push_back("10-20");
    line = CommandLine::parse(arguments, error);
    ASSERT_TRUE(line);
    EXPECT_EQ(line->damage.first, 10);
    EXPECT_EQ(line->damage.last, 20);
    arguments[7] = "--simular-ruin";
    line = CommandLine::parse(arguments, error);
    ASSERT_TRUE(line);
    EXPECT_EQ(line->damage.first, -1);
}

TEST(CommandLine, RefusesTooFewArgumentsAndMalformedNumbers)
{
    const std::vector<std::string_view> good = {"d", "i.vsimg", "p", "c", "3", "1000", "100"};
    struct Case {
        std::size_t position;
        std::string_view text;
        std::string message;
    };
    const std::vector<Case> cases = {
        {4, "abc", "Valor inválido para tentativas: \"abc\"."},
        {5, "abc", "Valor inválido para uid: \"abc\"."},
        {5, "", "Valor inválido para uid: \"\"."},
        {6, "-1", "Valor inválido para gid: \"-1\"."},
    };
    for (const Case& c : cases) {
        std::vector<std::string_view> arguments = good;
        arguments[c.position] = c.text;
        std::string error;
        EXPECT_FALSE(CommandLine::parse(arguments, error));
        EXPECT_EQ(error, c.message);
    }

    std::string error;
    const std::vector<std::string_view> tooFew(good.begin(), good.end() - 1);
    EXPECT_FALSE(CommandLine::parse(tooFew, error));
    EXPECT_EQ(error, CommandLine::kUsage);
}

} // namespace
} // namespace tapegrove

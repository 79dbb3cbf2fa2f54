#include "discreader/command_line.h"

#include <algorithm>
#include <charconv>
#include <cstdint>

namespace tapegrove {

namespace {

constexpr std::string_view kDamageOption = "--simular-ruins";

bool isDigit(char c)
{
    return c >= '0' && c <= '9';
}
bool isSpace(char c)
{
    return c == ' ' || (c >= '\t' && c <= '\r');
}

enum class Scan { Number, NoNumber, Overflow };

// One "%lld" conversion: optional white space, an optional sign, digits. Consumes what it
// read from text.
Scan scanNumber(std::string_view& text, std::int64_t& value)
{
    std::size_t i = 0;
    while (i < text.size() && isSpace(text[i]))
        ++i;
    std::string_view rest = text.substr(i);
    const bool plus = !rest.empty() && rest.front() == '+';
    if (plus)
        rest.remove_prefix(1);
    // from_chars reads a minus sign itself, but no plus sign.
    const std::size_t sign = !plus && !rest.empty() && rest.front() == '-' ? 1 : 0;
    if (rest.size() <= sign || !isDigit(rest[sign]))
        return Scan::NoNumber;
    const auto [end, error] = std::from_chars(rest.data(), rest.data() + rest.size(), value);
    if (error == std::errc::result_out_of_range)
        return Scan::Overflow;
    if (error != std::errc())
        return Scan::NoNumber;
    text = std::string_view(end, static_cast<std::size_t>(text.data() + text.size() - end));
    return Scan::Number;
}

std::string invalid(std::string_view word, std::string_view text)
{
    return "Valor inválido para " + std::string(word) + ": \"" + std::string(text) + "\".";
}

} // namespace

std::optional<int> CommandLine::parseAttempts(std::string_view text)
{
    std::int64_t value = 0;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    if (text.empty() || error != std::errc() || end != text.data() + text.size())
        return std::nullopt;
    return static_cast<int>(std::clamp<std::int64_t>(value, kMinimumAttempts, kMaximumAttempts));
}

std::optional<std::uint32_t> CommandLine::parseId(std::string_view text)
{
    std::uint64_t value = 0;
    if (text.empty() || !isDigit(text.front()))
        return std::nullopt;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    // 2^32 - 1 is (uid_t)-1, which the system calls take as "leave unchanged".
    if (error != std::errc() || end != text.data() + text.size() || value >= UINT32_MAX)
        return std::nullopt;
    return static_cast<std::uint32_t>(value);
}

std::optional<SimulatedDamage> CommandLine::parseDamage(std::string_view text)
{
    SimulatedDamage damage;
    std::int64_t value = 0;
    Scan scan = scanNumber(text, value);
    if (scan == Scan::Number) {
        damage.first = value;
        if (!text.empty() && text.front() == '-') {
            text.remove_prefix(1);
            scan = scanNumber(text, value);
            if (scan == Scan::Number)
                damage.last = value;
        }
    }
    if (scan == Scan::Overflow)
        return std::nullopt;
    return damage;
}

std::optional<CommandLine> CommandLine::parse(std::span<const std::string_view> arguments, std::string& error)
{
    if (arguments.size() < kRequiredArguments) {
        error = kUsage;
        return std::nullopt;
    }
    CommandLine line;
    line.device = arguments[0];
    line.image = arguments[1];
    line.progress = arguments[2];
    line.cancel = arguments[3];

    const std::optional<int> attempts = parseAttempts(arguments[4]);
    if (!attempts) {
        error = invalid("tentativas", arguments[4]);
        return std::nullopt;
    }
    line.attempts = *attempts;
    const std::optional<std::uint32_t> owner = parseId(arguments[5]);
    if (!owner) {
        error = invalid("uid", arguments[5]);
        return std::nullopt;
    }
    line.owner = *owner;
    const std::optional<std::uint32_t> group = parseId(arguments[6]);
    if (!group) {
        error = invalid("gid", arguments[6]);
        return std::nullopt;
    }
    line.group = *group;

    if (arguments.size() >= kRequiredArguments + 2 && arguments[7] == kDamageOption) {
        const std::optional<SimulatedDamage> damage = parseDamage(arguments[8]);
        if (!damage) {
            error = invalid(kDamageOption, arguments[8]);
            return std::nullopt;
        }
        line.damage = *damage;
    }
    return line;
}

} // namespace tapegrove

#pragma once

#include "discreader/sector_reader.h"

#include <optional>
#include <span>
#include <string>
#include <string_view>

#include <sys/types.h>

namespace tapegrove {

// discreader's arguments, by position.
struct CommandLine {
    static constexpr std::string_view kUsage =
        "uso: discreader dispositivo saida.vsimg progresso cancelar tentativas uid gid "
        "[--simular-ruins A-B]";
    static constexpr std::size_t kRequiredArguments = 7;
    static constexpr int kMinimumAttempts = 1;
    static constexpr int kMaximumAttempts = 20;

    std::string device;
    std::string image;
    std::string progress;
    std::string cancel;
    int attempts = kMinimumAttempts;
    uid_t owner = 0;
    gid_t group = 0;
    SimulatedDamage damage;

    // arguments excludes the program name. Empty with error set when there are too few
    // arguments or a number is malformed; a user or group id never defaults to 0 (root).
    static std::optional<CommandLine> parse(std::span<const std::string_view> arguments, std::string& error);

    // A decimal integer, whole and in range, clamped to 1..20.
    static std::optional<int> parseAttempts(std::string_view text);
    // A user or group id: decimal digits only, below the "no id" value 2^32 - 1.
    static std::optional<std::uint32_t> parseId(std::string_view text);
    // "A-B" read like the C format "%lld-%lld": when A does not parse nothing is simulated,
    // when B does not, B stays unset. Empty only when a number does not fit in 64 bits.
    static std::optional<SimulatedDamage> parseDamage(std::string_view text);
};

} // namespace tapegrove

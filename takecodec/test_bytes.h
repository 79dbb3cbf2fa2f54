#pragma once
// Hex text to bytes for the takecodec tests: "f9 a1 db" -> {0xf9, 0xa1, 0xdb}.

#include <cstdint>
#include <string_view>
#include <vector>

namespace tapegrove::takecodec {

inline std::vector<std::uint8_t> hexBytes(std::string_view text)
{
    std::vector<std::uint8_t> bytes;
    int high = -1;
    for (const char c : text) {
        const int digit = c >= '0' && c <= '9'   ? c - '0'
                          : c >= 'a' && c <= 'f' ? c - 'a' + 10
                          : c >= 'A' && c <= 'F' ? c - 'A' + 10
                                                 : -1;
        if (digit < 0)
            continue;
        if (high < 0) {
            high = digit;
        } else {
            bytes.push_back(static_cast<std::uint8_t>(high * 16 + digit));
            high = -1;
        }
    }
    return bytes;
}

} // namespace tapegrove::takecodec

#include "model/group_colors.h"

namespace tapegrove {

const std::array<GroupColor, 10>& groupColors()
{
    static const std::array<GroupColor, 10> colors{{
        {QLatin1StringView("blue"), 0x007AFF},
        {QLatin1StringView("orange"), 0xFF9500},
        {QLatin1StringView("green"), 0x34C759},
        {QLatin1StringView("pink"), 0xFF2D55},
        {QLatin1StringView("purple"), 0xAF52DE},
        {QLatin1StringView("teal"), 0x30B0C7},
        {QLatin1StringView("yellow"), 0xFFCC00},
        {QLatin1StringView("red"), 0xFF3B30},
        {QLatin1StringView("mint"), 0x00C7BE},
        {QLatin1StringView("indigo"), 0x5856D6},
    }};
    return colors;
}

const GroupColor& groupColor(std::int64_t index)
{
    const std::int64_t n = static_cast<std::int64_t>(groupColors().size());
    // C++'s % keeps the dividend's sign, so (index % n) lies in (-n, n).
    return groupColors()[static_cast<std::size_t>((index % n + n) % n)];
}

} // namespace tapegrove

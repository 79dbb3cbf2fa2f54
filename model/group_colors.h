#pragma once

#include <QLatin1StringView>

#include <array>
#include <cstdint>

namespace tapegrove {

// One colour of the group palette: its system name and its sRGB value.
struct GroupColor {
    QLatin1StringView name;
    std::uint32_t rgb = 0; // 0xRRGGBB

    friend bool operator==(const GroupColor&, const GroupColor&) = default;
};

// The ten group colours, in their fixed order.
const std::array<GroupColor, 10>& groupColors();

// Any integer, negative ones included, picks a colour: 10 is blue, -1 indigo.
const GroupColor& groupColor(std::int64_t index);

} // namespace tapegrove

#pragma once

#include <vector>

namespace tapegrove {

// One of the recorder's mixer scenes: index 0 is the mix as it was saved,
// 1 to 8 the stored scenes; `vtracks` holds the V-Track (1-16) of tracks 1-16.
struct MixScene {
    int index = 0;
    std::vector<int> vtracks;
    bool lastUsed = false;

    friend bool operator==(const MixScene&, const MixScene&) = default;
};

} // namespace tapegrove

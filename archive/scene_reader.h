#pragma once

#include "archive/mix_scene.h"

#include <cstdint>
#include <set>
#include <vector>

namespace tapegrove {

class ArchiveImage;
struct MusicProject;

// Reads a song's scenes and stereo links from its MIXER record (the last one
// of the song's metadata records). Neither reading fails: a song without a
// usable MIXER record has no scenes and no links.
struct SceneReader {
    static constexpr std::int64_t mixerSize = 20424;  // the whole MIXER payload
    static constexpr std::int64_t currentSize = 2248; // the mix as saved
    static constexpr std::int64_t sceneSize = 2236;   // one stored scene

    // Scene 0 (the mix as saved) and the stored scenes 1-8 whose V-Track
    // bytes are valid, in index order.
    static std::vector<MixScene> read(const ArchiveImage& image, const MusicProject& project);
    // The odd channels c (1, 3, ... 15) whose pair (c, c + 1) is linked.
    static std::set<int> linkedPairs(const ArchiveImage& image, const MusicProject& project);
};

} // namespace tapegrove

#pragma once

#include <cstdint>
#include <ctime>
#include <span>
#include <string>

#include <sys/types.h>

namespace tapegrove {

// The `.vsmap` beside a `.vsimg`: the list of sectors the copy could not read.
struct SectorMap {
    // The image path with a final ".vsimg" replaced by ".vsmap", or with ".vsmap" appended.
    static std::string mapPath(const std::string& imagePath);

    // The map's text, member by member in its fixed order; created is local time.
    static std::string text(std::int64_t sectors, int retries, const std::tm& created,
                            std::span<const std::int64_t> bad);

    // Creates the map at path (never over an existing file or through a link), writes text,
    // gives it to owner and group with mode 0644 and flushes it to disk. On failure removes
    // what it created and returns the message to show.
    static bool write(const std::string& path, const std::string& text, uid_t owner, gid_t group, std::string& error);
};

} // namespace tapegrove

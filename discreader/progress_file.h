#pragma once

#include <cstdint>
#include <string>

namespace tapegrove {

// The progress file the application polls: one line "done total bad", replaced whole.
struct ProgressFile {
    // Writes the line to a new temporary beside path and renames it over path, so a reader sees either the
    // previous line or the new one. A report that cannot be written is skipped silently.
    static void progress(const std::string& path, std::int64_t done, std::int64_t total, std::int64_t bad);
};

} // namespace tapegrove

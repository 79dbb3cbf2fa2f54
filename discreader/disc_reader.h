#pragma once

#include <span>
#include <string_view>

namespace tapegrove {

// The discreader program: copies a disc, or a file given in its place, into a `.vsimg` image
// with its `.vsmap`, following the command line the application passes.
struct DiscReader {
    enum ExitStatus : int { Done = 0, Cancelled = 2, Failed = 3 };

    // arguments excludes the program name; pkexecUid is the PKEXEC_UID variable, if set.
    // Messages go to standard error, one line each.
    static int run(std::span<const std::string_view> arguments, const char* pkexecUid);
};

} // namespace tapegrove

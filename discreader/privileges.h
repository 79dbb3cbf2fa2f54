#pragma once

#include <optional>
#include <string>
#include <vector>

#include <sys/types.h>

namespace tapegrove {

// discreader runs as root; the files it writes belong to the user who asked for the copy, and
// everything but opening the drive happens with that user's rights.
struct Privileges {
    // The user who started the copy.
    struct Invoker {
        uid_t uid = 0;
        bool viaPkexec = false; // the id came from pkexec, not from the process
    };

    // PKEXEC_UID when pkexec started the program (pkexec runs it with real user id 0),
    // otherwise the real user id. A malformed PKEXEC_UID is an error, never root.
    static std::optional<Invoker> invoker(uid_t realUid, const char* pkexecUid, std::string& error);

    // The groups the invoker belongs to and may give files to.
    static std::vector<gid_t> groupsOf(const Invoker& invoker);

    // The owner and group asked for on the command line must be the invoker and one of its
    // groups.
    static bool checkOwner(const Invoker& invoker, uid_t owner, gid_t group, std::string& error);

    // Becomes owner and group for good (supplementary groups, then group, then user; each
    // checked). Without root rights there is nothing to give up, but the process must already
    // be owner.
    static bool dropTo(uid_t owner, gid_t group, std::string& error);
};

} // namespace tapegrove

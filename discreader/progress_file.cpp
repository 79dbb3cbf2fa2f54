#include "discreader/progress_file.h"

#include <cerrno>
#include <cstdlib>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace tapegrove {

void ProgressFile::progress(const std::string& path, std::int64_t done, std::int64_t total, std::int64_t bad)
{
    const std::string line = std::to_string(done) + ' ' + std::to_string(total) + ' ' + std::to_string(bad) + '\n';
    // A new name for every report (mkstemp creates it exclusively, never through a
    // link), so a leftover from a killed run, or a file planted in a shared folder,
    // cannot block the reports.
    std::string temporary = path + ".XXXXXX";
    const int fd = ::mkostemp(temporary.data(), O_CLOEXEC);
    if (fd < 0)
        return;
    ssize_t written;
    do
        written = ::write(fd, line.data(), line.size());
    while (written < 0 && errno == EINTR);
    (void)::fchmod(fd, 0644);
    const bool closed = ::close(fd) == 0;
    // A cut line must not replace a whole one.
    if (written != static_cast<ssize_t>(line.size()) || !closed || ::rename(temporary.c_str(), path.c_str()) != 0)
        ::unlink(temporary.c_str());
}

} // namespace tapegrove

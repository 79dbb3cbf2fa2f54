#include "discreader/progress_file.h"

#include <cerrno>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace tapegrove {

void ProgressFile::progress(const std::string &path, std::int64_t done, std::int64_t total,
                            std::int64_t bad)
{
    const std::string line =
        std::to_string(done) + ' ' + std::to_string(total) + ' ' + std::to_string(bad) + '\n';
    const std::string temporary = path + ".tmp";
    // Never through a link or over someone else's file: the folder may be writable by others.
    const int fd = ::open(temporary.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0644);
    if (fd < 0)
        return;
    ssize_t written;
    do
        written = ::write(fd, line.data(), line.size());
    while (written < 0 && errno == EINTR);
    (void)::fchmod(fd, 0644);
    const bool closed = ::close(fd) == 0;
    // A cut line must not replace a whole one; a leftover would block every later report.
    if (written != static_cast<ssize_t>(line.size()) || !closed
        || ::rename(temporary.c_str(), path.c_str()) != 0)
        ::unlink(temporary.c_str());
}

} // namespace tapegrove

#include "discreader/sector_map.h"

#include <cerrno>
#include <cstring>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace tapegrove {

std::string SectorMap::mapPath(const std::string& imagePath)
{
    const std::size_t dot = imagePath.rfind('.');
    if (dot != std::string::npos && imagePath.compare(dot, std::string::npos, ".vsimg") == 0)
        return imagePath.substr(0, dot) + ".vsmap";
    return imagePath + ".vsmap";
}

std::string SectorMap::text(std::int64_t sectors, int retries, const std::tm& created,
                            std::span<const std::int64_t> bad)
{
    char stamp[32];
    std::strftime(stamp, sizeof stamp, "%Y-%m-%dT%H:%M:%S", &created);

    std::string text = "{\n";
    text += "  \"format\": \"vsimg-1\",\n";
    text += "  \"sectorSize\": 2048,\n";
    text += "  \"sectors\": " + std::to_string(sectors) + ",\n";
    text += "  \"retries\": " + std::to_string(retries) + ",\n";
    text += "  \"created\": \"" + std::string(stamp) + "\",\n";
    text += "  \"bad\": [";
    for (std::size_t i = 0; i < bad.size(); ++i) {
        if (i > 0)
            text += ", ";
        text += std::to_string(bad[i]);
    }
    text += "]\n}\n";
    return text;
}

bool SectorMap::write(const std::string& path, const std::string& text, uid_t owner, gid_t group, std::string& error)
{
    const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0644);
    if (fd < 0) {
        error = "Não foi possível criar " + path;
        return false;
    }
    // A map cut short would pass the zero-filled sectors it no longer lists off as real audio.
    int failure = 0;
    for (std::size_t done = 0; done < text.size() && failure == 0;) {
        const ssize_t written = ::write(fd, text.data() + done, text.size() - done);
        if (written > 0)
            done += static_cast<std::size_t>(written);
        else if (written == 0)
            failure = ENOSPC;
        else if (errno != EINTR)
            failure = errno;
    }
    // The file is already the user's; these only settle a set-group-ID folder and the umask.
    (void)::fchown(fd, owner, group);
    (void)::fchmod(fd, 0644);
    if (failure == 0 && ::fsync(fd) != 0)
        failure = errno;
    if (::close(fd) != 0 && failure == 0)
        failure = errno;
    if (failure != 0) {
        ::unlink(path.c_str());
        error = "Erro gravando o mapa " + path + ": " + std::strerror(failure);
        return false;
    }
    return true;
}

} // namespace tapegrove

#include "discreader/disc_reader.h"

#include "discreader/command_line.h"
#include "discreader/copy_observer.h"
#include "discreader/disc_copy.h"
#include "discreader/disc_geometry.h"
#include "discreader/file_disc_device.h"
#include "discreader/optical_drive.h"
#include "discreader/privileges.h"
#include "discreader/progress_file.h"
#include "discreader/sector_map.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <string>
#include <utility>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace tapegrove {

namespace {

class UniqueFd {
public:
    explicit UniqueFd(int fd = -1) : m_fd(fd) {}
    UniqueFd(UniqueFd&& other) noexcept : m_fd(std::exchange(other.m_fd, -1)) {}
    UniqueFd& operator=(UniqueFd&& other) noexcept
    {
        reset(std::exchange(other.m_fd, -1));
        return *this;
    }
    ~UniqueFd() { reset(); }

    int get() const { return m_fd; }
    explicit operator bool() const { return m_fd >= 0; }
    int release() { return std::exchange(m_fd, -1); }
    void reset(int fd = -1)
    {
        if (m_fd >= 0)
            ::close(m_fd);
        m_fd = fd;
    }

private:
    int m_fd;
};

void say(std::string_view line)
{
    std::fwrite(line.data(), 1, line.size(), stderr);
    std::fputc('\n', stderr);
}

int failWith(std::string_view line)
{
    say(line);
    return DiscReader::Failed;
}

std::string openFailure(const std::string& path, int error)
{
    return "Não foi possível abrir " + path + ": " + std::strerror(error);
}

// The program's observer: standard error, the cancel and progress files, the wall clock.
class FileObserver final : public CopyObserver {
public:
    FileObserver(std::string progressPath, std::string cancelPath)
        : m_progressPath(std::move(progressPath)), m_cancelPath(std::move(cancelPath))
    {}

    void message(std::string_view line) override { say(line); }
    bool cancelRequested() override
    {
        struct stat status {};
        return ::lstat(m_cancelPath.c_str(), &status) == 0;
    }
    void progress(std::int64_t done, std::int64_t total, std::int64_t bad) override
    {
        ProgressFile::progress(m_progressPath, done, total, bad);
    }
    std::int64_t nowSeconds() override { return static_cast<std::int64_t>(std::time(nullptr)); }

private:
    std::string m_progressPath;
    std::string m_cancelPath;
};

// Opens path for reading if, and only if, it is a block device; this is the one thing done
// with root rights. The node is looked at without opening it (O_PATH) and that very node then
// opened, so no other kind of file is ever opened privileged. With root rights only an optical
// drive is opened, so they never reach another disk. Returns the descriptor, or -1: with error
// 0 when path is no block device (it is opened later with the user's rights), with the error
// number when the device cannot be opened or is refused. `direct` receives a second descriptor of
// the node opened with O_DIRECT, so sectors are read one by one and not a cache page at a time
// (-1 when the device does not allow it; the copy then reads through the cache).
int openBlockDevice(const std::string& path, int& error, UniqueFd& direct)
{
    error = 0;
    const UniqueFd node(::open(path.c_str(), O_PATH | O_CLOEXEC));
    struct stat status {};
    if (!node || ::fstat(node.get(), &status) != 0 || !S_ISBLK(status.st_mode))
        return -1;
    const bool privileged = ::geteuid() == 0;
    const std::string reopen = "/proc/self/fd/" + std::to_string(node.get());
    const int fd = ::open(reopen.c_str(), O_RDONLY | O_CLOEXEC | (privileged ? O_NONBLOCK : 0));
    if (fd < 0) {
        error = errno;
        return -1;
    }
    if (privileged && !OpticalDrive::hasOpticalType(status.st_rdev) && !OpticalDrive::answersAsDrive(fd)) {
        ::close(fd);
        error = ENOTBLK;
        return -1;
    }
    // Reads block as usual once the drive is known.
    if (privileged && ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) & ~O_NONBLOCK) != 0) {
        error = errno;
        ::close(fd);
        return -1;
    }
    direct.reset(::open(reopen.c_str(), O_RDONLY | O_CLOEXEC | O_DIRECT));
    return fd;
}

} // namespace

int DiscReader::run(std::span<const std::string_view> arguments, const char* pkexecUid)
{
    std::string error;
    const std::optional<CommandLine> line = CommandLine::parse(arguments, error);
    if (!line)
        return failWith(error);
    const std::optional<Privileges::Invoker> invoker = Privileges::invoker(::getuid(), pkexecUid, error);
    if (!invoker || !Privileges::checkOwner(*invoker, line->owner, line->group, error))
        return failWith(error);

    int openError = 0;
    UniqueFd direct;
    UniqueFd device(openBlockDevice(line->device, openError, direct));
    if (openError == ENOTBLK)
        return failWith(line->device + " não é um drive de CD; só um drive de CD é lido como administrador.");
    if (openError != 0)
        return failWith(openFailure(line->device, openError));
    // Every file from here on is opened, created and removed with the user's rights only.
    if (!Privileges::dropTo(line->owner, line->group, error))
        return failWith(error);
    if (!device) {
        device.reset(::open(line->device.c_str(), O_RDONLY | O_CLOEXEC));
        if (!device)
            return failWith(openFailure(line->device, errno));
    }

    FileDiscDevice disc(device.get(), direct ? direct.get() : -1);
    FileObserver observer(line->progress, line->cancel);
    const std::optional<DiscGeometry> geometry = DiscGeometry::probe(disc, line->device, observer);
    if (!geometry)
        return Failed;

    // The map is created only after the whole copy; a map already there (or a link
    // at its path) would then fail the run and leave an image without its map.
    const std::string mapPath = SectorMap::mapPath(line->image);
    struct stat mapStat {};
    if (::lstat(mapPath.c_str(), &mapStat) == 0)
        return failWith("Não foi possível criar " + mapPath + ": " + std::strerror(EEXIST));

    // Never through a link, never over an existing file.
    UniqueFd image(::open(line->image.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0644));
    if (!image)
        return failWith("Não foi possível criar " + line->image + ": " + std::strerror(errno));
    // Already the user's; this only settles the group in a set-group-ID folder.
    (void)::fchown(image.get(), line->owner, line->group);

    SectorReader reader(disc, geometry->rawMode, line->damage);
    const DiscCopy::Result result = DiscCopy::run(reader, *geometry, line->attempts, image.get(), observer);
    const auto badCount = static_cast<std::int64_t>(result.bad.size());
    switch (result.end) {
        case DiscCopy::End::Failed:
            return Failed;
        case DiscCopy::End::Cancelled:
            image.reset();
            ::unlink(line->image.c_str());
            observer.progress(result.stoppedAt, geometry->sectors, badCount);
            return Cancelled;
        case DiscCopy::End::Finished:
            break;
    }

    // An image that did not reach the disk whole is a failure, not a finished copy.
    if (::fsync(image.get()) != 0 || ::close(image.release()) != 0)
        return failWith(std::string("Erro gravando a imagem: ") + std::strerror(errno));
    device.reset();
    direct.reset();

    const std::time_t now = std::time(nullptr);
    std::tm created{};
    ::localtime_r(&now, &created);
    const std::string mapText = SectorMap::text(geometry->sectors, line->attempts, created, result.bad);
    if (!SectorMap::write(mapPath, mapText, line->owner, line->group, error))
        return failWith(error);

    observer.progress(geometry->sectors, geometry->sectors, badCount);
    return Done;
}

} // namespace tapegrove

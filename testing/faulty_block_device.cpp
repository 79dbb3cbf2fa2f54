#include "testing/faulty_block_device.h"

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <thread>

#include <fcntl.h>
#include <linux/fuse.h>
#include <linux/loop.h>
#include <poll.h>
#include <sys/ioctl.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <unistd.h>

namespace tapegrove::testkit {

namespace {

constexpr std::int64_t kSector = 2048;
constexpr std::uint64_t kRoot = FUSE_ROOT_ID;
constexpr std::uint64_t kFile = 2;
constexpr const char* kFileName = "disc";

std::string errorText(const std::string& what)
{
    return std::string(what) + ": " + std::strerror(errno);
}

} // namespace

// The FUSE side: answers the kernel's requests for one read-only file.
struct FaultyBlockDevice::Server {
    int fd = -1;
    std::vector<char> contents;
    std::vector<std::int64_t> bad;
    std::thread thread;
    std::atomic<bool> stop{false};

    bool failing(std::uint64_t offset, std::uint64_t size) const
    {
        for (const std::int64_t sector : bad) {
            const auto first = static_cast<std::uint64_t>(sector * kSector);
            if (offset < first + kSector && first < offset + size)
                return true;
        }
        return false;
    }

    void reply(std::uint64_t unique, int error, const void* payload = nullptr, std::size_t size = 0) const
    {
        std::vector<char> message(sizeof(fuse_out_header) + size);
        fuse_out_header header{};
        header.len = static_cast<std::uint32_t>(message.size());
        header.error = -error;
        header.unique = unique;
        std::memcpy(message.data(), &header, sizeof header);
        if (size > 0)
            std::memcpy(message.data() + sizeof header, payload, size);
        (void)!::write(fd, message.data(), message.size());
    }

    fuse_attr attributes(std::uint64_t node) const
    {
        fuse_attr attr{};
        attr.ino = node;
        attr.nlink = 1;
        if (node == kRoot) {
            attr.mode = S_IFDIR | 0755;
        } else {
            attr.mode = S_IFREG | 0444;
            attr.size = contents.size();
            attr.blocks = (contents.size() + 511) / 512;
        }
        attr.blksize = 4096;
        return attr;
    }

    void serve()
    {
        std::vector<char> buffer(1 << 20 | 4096);
        while (!stop) {
            pollfd ready{fd, POLLIN, 0};
            if (::poll(&ready, 1, 100) <= 0)
                continue;
            if ((ready.revents & POLLIN) == 0)
                return; // the connection is gone
            const ssize_t got = ::read(fd, buffer.data(), buffer.size());
            if (got < 0) {
                if (errno == EINTR || errno == EAGAIN || errno == ENOENT)
                    continue;
                return; // ENODEV: unmounted
            }
            if (static_cast<std::size_t>(got) < sizeof(fuse_in_header))
                continue;
            fuse_in_header in{};
            std::memcpy(&in, buffer.data(), sizeof in);
            const char* body = buffer.data() + sizeof in;
            switch (in.opcode) {
                case FUSE_INIT: {
                    fuse_init_in init{};
                    std::memcpy(&init, body, std::min(sizeof init, static_cast<std::size_t>(got) - sizeof in));
                    fuse_init_out out{};
                    out.major = FUSE_KERNEL_VERSION;
                    out.minor = std::min<std::uint32_t>(init.minor, FUSE_KERNEL_MINOR_VERSION);
                    out.max_readahead = 0;
                    out.max_write = 1 << 16;
                    out.max_pages = 16;
                    reply(in.unique, 0, &out, sizeof out);
                    break;
                }
                case FUSE_LOOKUP: {
                    if (in.nodeid != kRoot || std::strcmp(body, kFileName) != 0) {
                        reply(in.unique, ENOENT);
                        break;
                    }
                    fuse_entry_out out{};
                    out.nodeid = kFile;
                    out.attr = attributes(kFile);
                    out.entry_valid = out.attr_valid = 3600;
                    reply(in.unique, 0, &out, sizeof out);
                    break;
                }
                case FUSE_GETATTR: {
                    fuse_attr_out out{};
                    out.attr = attributes(in.nodeid);
                    out.attr_valid = 3600;
                    reply(in.unique, 0, &out, sizeof out);
                    break;
                }
                case FUSE_OPEN: {
                    fuse_open_out out{};
                    out.open_flags = FOPEN_DIRECT_IO; // every read reaches us with its own size
                    reply(in.unique, 0, &out, sizeof out);
                    break;
                }
                case FUSE_READ: {
                    fuse_read_in read{};
                    std::memcpy(&read, body, sizeof read);
                    if (failing(read.offset, read.size)) {
                        reply(in.unique, EIO);
                        break;
                    }
                    const std::uint64_t end = std::min<std::uint64_t>(read.offset + read.size, contents.size());
                    const std::uint64_t count = read.offset < end ? end - read.offset : 0;
                    reply(in.unique, 0, contents.data() + std::min<std::uint64_t>(read.offset, contents.size()),
                          static_cast<std::size_t>(count));
                    break;
                }
                case FUSE_RELEASE:
                case FUSE_FLUSH:
                    reply(in.unique, 0);
                    break;
                case FUSE_FORGET:
                case FUSE_BATCH_FORGET:
                case FUSE_INTERRUPT:
                    break; // no answer expected
                case FUSE_DESTROY:
                    reply(in.unique, 0);
                    return;
                default:
                    reply(in.unique, ENOSYS);
                    break;
            }
        }
    }
};

std::unique_ptr<FaultyBlockDevice> FaultyBlockDevice::create(std::vector<char> contents,
                                                             std::vector<std::int64_t> badSectors, std::string& whyNot)
{
    if (::geteuid() != 0) {
        whyNot = "needs root for FUSE mounts and loop devices";
        return nullptr;
    }
    std::unique_ptr<FaultyBlockDevice> device(new FaultyBlockDevice);
    device->m_server = std::make_unique<Server>();
    Server& server = *device->m_server;
    server.contents = std::move(contents);
    server.bad = std::move(badSectors);
    server.fd = ::open("/dev/fuse", O_RDWR | O_CLOEXEC);
    if (server.fd < 0) {
        whyNot = errorText("/dev/fuse");
        return nullptr;
    }
    char folder[] = "/tmp/tg-faulty-XXXXXX";
    if (!::mkdtemp(folder)) {
        whyNot = errorText("mkdtemp");
        return nullptr;
    }
    device->m_mountPoint = folder;
    const std::string options = "fd=" + std::to_string(server.fd) + ",rootmode=40000,user_id=0,group_id=0,allow_other";
    if (::mount("tapegrove-faulty", folder, "fuse", MS_NOSUID | MS_NODEV | MS_RDONLY, options.c_str()) != 0) {
        whyNot = errorText("mount fuse");
        ::rmdir(folder);
        device->m_mountPoint.clear();
        return nullptr;
    }
    server.thread = std::thread([&server] { server.serve(); });

    const std::string file = device->m_mountPoint + "/" + kFileName;
    const int backing = ::open(file.c_str(), O_RDONLY | O_CLOEXEC);
    if (backing < 0) {
        whyNot = errorText("open the served file");
        return nullptr;
    }
    const int control = ::open("/dev/loop-control", O_RDWR | O_CLOEXEC);
    const int number = control >= 0 ? ::ioctl(control, LOOP_CTL_GET_FREE) : -1;
    if (control >= 0)
        ::close(control);
    if (number < 0) {
        whyNot = errorText("/dev/loop-control");
        ::close(backing);
        return nullptr;
    }
    device->m_path = "/dev/loop" + std::to_string(number);
    device->m_loopFd = ::open(device->m_path.c_str(), O_RDONLY | O_CLOEXEC);
    loop_config config{};
    config.fd = static_cast<std::uint32_t>(backing);
    config.block_size = kSector;
    config.info.lo_flags = LO_FLAGS_READ_ONLY | LO_FLAGS_AUTOCLEAR;
    const bool configured = device->m_loopFd >= 0 && ::ioctl(device->m_loopFd, LOOP_CONFIGURE, &config) == 0;
    const std::string failure = errorText("configure " + device->m_path);
    ::close(backing);
    if (!configured) {
        whyNot = failure;
        return nullptr;
    }
    return device;
}

std::string FaultyBlockDevice::file() const
{
    return m_mountPoint + "/" + kFileName;
}

FaultyBlockDevice::~FaultyBlockDevice()
{
    if (m_loopFd >= 0) {
        ::ioctl(m_loopFd, LOOP_CLR_FD, 0);
        ::close(m_loopFd);
    }
    if (!m_mountPoint.empty()) {
        ::umount2(m_mountPoint.c_str(), MNT_DETACH);
        ::rmdir(m_mountPoint.c_str());
    }
    if (m_server) {
        m_server->stop = true;
        if (m_server->thread.joinable())
            m_server->thread.join();
        // Closing the last descriptor of the connection aborts it, so nothing
        // still waiting on the file system can hang.
        if (m_server->fd >= 0)
            ::close(m_server->fd);
    }
}

} // namespace tapegrove::testkit

#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace tapegrove::testkit {

// A real block device of 2048-byte sectors whose reads fail on chosen sectors,
// the way a scratched CD in a drive does: a loop device over a one-file FUSE
// file system served from memory by a thread of this process. Every read that
// touches a failing sector ends with EIO; all others give the contents. The
// file is opened for direct I/O, so each request reaches the server with its
// own offset and size, as a drive's commands do.
//
// Needs root, /dev/fuse and loop devices. When the machine cannot make one,
// create() returns nothing and says why in `whyNot`.
class FaultyBlockDevice {
public:
    static std::unique_ptr<FaultyBlockDevice> create(std::vector<char> contents, std::vector<std::int64_t> badSectors,
                                                     std::string& whyNot);
    ~FaultyBlockDevice();
    FaultyBlockDevice(const FaultyBlockDevice&) = delete;
    FaultyBlockDevice& operator=(const FaultyBlockDevice&) = delete;

    // "/dev/loopN".
    const std::string& path() const { return m_path; }
    // The regular file behind the device, on the FUSE mount: its reads fail
    // on the same sectors. The kernel splits a long read into requests of
    // at most some hundred KiB, so one that reaches a failing sector far
    // into the file first comes back short, as from a failing disk, and
    // fails when read on from there.
    std::string file() const;

    struct Server;

private:
    FaultyBlockDevice() = default;

    std::string m_path;
    std::string m_mountPoint;
    int m_loopFd = -1;
    std::unique_ptr<Server> m_server;
};

} // namespace tapegrove::testkit

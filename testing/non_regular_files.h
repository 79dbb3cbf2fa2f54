#pragma once

#include <QFile>
#include <QFileInfo>
#include <QString>

#include <chrono>
#include <cstdint>
#include <functional>
#include <future>
#include <stdexcept>
#include <string>

#include <fcntl.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

namespace tapegrove::testkit {

// Files that are not regular files, planted where a reader expects one. A
// FIFO with no writer makes a plain open for reading wait forever.
inline void makeFifo(const QString& path)
{
    if (::mkfifo(QFile::encodeName(path).constData(), 0644) != 0)
        throw std::runtime_error("mkfifo failed: " + path.toStdString());
}

// A bound Unix socket's node; it stays after the socket is closed. A path
// longer than a socket address takes is reached through its folder's
// descriptor.
inline void makeSocketNode(const QString& path)
{
    QByteArray name = QFile::encodeName(path);
    int folder = -1;
    sockaddr_un address{};
    if (static_cast<std::size_t>(name.size()) >= sizeof(address.sun_path)) {
        const QFileInfo info(path);
        folder = ::open(QFile::encodeName(info.absolutePath()).constData(), O_PATH | O_DIRECTORY | O_CLOEXEC);
        if (folder < 0)
            throw std::runtime_error("cannot open the folder of: " + path.toStdString());
        name = "/proc/self/fd/" + QByteArray::number(folder) + '/' + QFile::encodeName(info.fileName());
    }
    address.sun_family = AF_UNIX;
    const bool fits = static_cast<std::size_t>(name.size()) < sizeof(address.sun_path);
    if (fits)
        std::copy(name.begin(), name.end(), address.sun_path);
    const int fd = fits ? ::socket(AF_UNIX, SOCK_STREAM, 0) : -1;
    const bool bound = fd >= 0 && ::bind(fd, reinterpret_cast<const sockaddr*>(&address), sizeof(address)) == 0;
    if (fd >= 0)
        ::close(fd);
    if (folder >= 0)
        ::close(folder);
    if (!bound)
        throw std::runtime_error("bind failed: " + path.toStdString());
}

// A file of `size` bytes that takes no room on disk (a hole), for files far
// larger than any reader may take whole.
inline void makeSparseFile(const QString& path, std::int64_t size)
{
    const int fd = ::open(QFile::encodeName(path).constData(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    const bool sized = fd >= 0 && ::ftruncate(fd, static_cast<off_t>(size)) == 0;
    if (fd >= 0)
        ::close(fd);
    if (!sized)
        throw std::runtime_error("could not make sparse file: " + path.toStdString());
}

// Runs `work` on a thread of its own and says whether it ended within
// `seconds`. When it did not, a reader left waiting on the FIFO at `fifo` is
// let go (a writer opens and closes the other end), so that a failing test
// ends instead of hanging.
inline bool endsWithoutWaitingOn(const QString& fifo, const std::function<void()>& work, int seconds = 20)
{
    std::future<void> running = std::async(std::launch::async, work);
    if (running.wait_for(std::chrono::seconds(seconds)) == std::future_status::ready) {
        running.get();
        return true;
    }
    while (running.wait_for(std::chrono::milliseconds(50)) != std::future_status::ready) {
        const int fd = ::open(QFile::encodeName(fifo).constData(), O_WRONLY | O_NONBLOCK | O_CLOEXEC);
        if (fd >= 0)
            ::close(fd);
    }
    return false;
}

} // namespace tapegrove::testkit

#pragma once

#include <QFile>
#include <QString>

#include <cstdint>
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

// A bound Unix socket's node; it stays after the socket is closed.
inline void makeSocketNode(const QString& path)
{
    const QByteArray name = QFile::encodeName(path);
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    if (static_cast<std::size_t>(name.size()) >= sizeof(address.sun_path))
        throw std::runtime_error("socket path too long: " + path.toStdString());
    std::copy(name.begin(), name.end(), address.sun_path);
    const int fd = ::socket(AF_UNIX, SOCK_STREAM, 0);
    const bool bound = fd >= 0 && ::bind(fd, reinterpret_cast<const sockaddr*>(&address), sizeof(address)) == 0;
    if (fd >= 0)
        ::close(fd);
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

} // namespace tapegrove::testkit

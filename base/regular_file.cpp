#include "base/regular_file.h"

#include "base/errors.h"
#include "base/number_text.h"

#include <QFile>
#include <QFileInfo>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <new>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace tapegrove {

namespace {

QString systemReason(int error)
{
    return QString::fromLocal8Bit(std::strerror(error));
}

} // namespace

QString RegularFile::failure(const QString& path, const QString& reason)
{
    return QFileInfo(path).fileName() + QStringLiteral(": ") + reason;
}

RegularFile::RegularFile(const QString& path) : m_path(path)
{
    const QByteArray name = QFile::encodeName(path);
    // O_NONBLOCK: opening a FIFO for reading returns at once instead of waiting
    // for a writer; the descriptor is judged before a single byte is read.
    m_fd = ::open(name.constData(), O_RDONLY | O_NONBLOCK | O_CLOEXEC | O_NOCTTY);
    if (m_fd < 0)
        throw ArchiveError(failure(path, systemReason(errno)));
    struct stat status {};
    if (::fstat(m_fd, &status) != 0) {
        const int error = errno;
        ::close(m_fd);
        throw ArchiveError(failure(path, systemReason(error)));
    }
    if (!S_ISREG(status.st_mode)) {
        ::close(m_fd);
        throw ArchiveError(failure(path, QStringLiteral("não é um arquivo comum.")));
    }
    // Reads of a regular file never block for long; back to ordinary reads.
    const int flags = ::fcntl(m_fd, F_GETFL);
    if (flags >= 0)
        (void)::fcntl(m_fd, F_SETFL, flags & ~O_NONBLOCK);
    m_size = static_cast<std::int64_t>(status.st_size);
}

RegularFile::~RegularFile()
{
    if (m_fd >= 0)
        ::close(m_fd);
}

QByteArray RegularFile::readPrefix(std::int64_t limit) const
{
    const std::int64_t wanted = std::max<std::int64_t>(0, std::min(m_size, limit));
    QByteArray bytes;
    try {
        bytes = QByteArray(static_cast<qsizetype>(wanted), Qt::Uninitialized);
    } catch (const std::bad_alloc&) {
        throw ArchiveError(failure(m_path, QStringLiteral("memória insuficiente para ler ") + integerText(wanted)
                                               + QStringLiteral(" bytes.")));
    }
    // Fewer bytes only when the file shrank meanwhile; the length checks judge
    // what is left.
    const std::int64_t done = readAt(m_fd, bytes.data(), wanted, 0);
    if (done < 0)
        throw ArchiveError(failure(m_path, systemReason(errno)));
    bytes.truncate(static_cast<qsizetype>(done));
    return bytes;
}

std::int64_t RegularFile::readAt(int fd, void* into, std::int64_t size, std::int64_t offset)
{
    char* target = static_cast<char*>(into);
    std::int64_t done = 0;
    while (done < size) {
        const ssize_t got =
            ::pread(fd, target + done, static_cast<std::size_t>(size - done), static_cast<off_t>(offset + done));
        if (got < 0) {
            if (errno == EINTR)
                continue;
            // What came before the failure is no file's end: a caller that
            // took it for one would pass on a truncated file as whole.
            return -1;
        }
        if (got == 0)
            break;
        done += got;
    }
    return done;
}

QByteArray RegularFile::readAll(std::int64_t limit) const
{
    if (m_size > limit) {
        throw ArchiveError(failure(
            m_path, QStringLiteral("arquivo grande demais (") + integerText(m_size) + QStringLiteral(" bytes).")));
    }
    return readPrefix(limit);
}

} // namespace tapegrove

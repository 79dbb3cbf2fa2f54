#include "base/exclusive_file.h"

#include "base/errors.h"

#include <QDir>
#include <QFile>
#include <QUuid>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>

namespace tapegrove {

namespace {

QByteArray nativePath(const QString& path)
{
    return QFile::encodeName(path);
}

[[noreturn]] void throwSystemError(const char* what, const QString& path, int error)
{
    throw ArchiveError(QString::fromUtf8(what) + path + QStringLiteral(": ")
                       + QString::fromLocal8Bit(std::strerror(error)) + QLatin1Char('.'));
}

void writeAll(int fd, QByteArrayView bytes, const QString& path)
{
    const char* data = bytes.data();
    qsizetype left = bytes.size();
    while (left > 0) {
        // Linux moves at most about 2 GiB per call; larger requests come back short.
        const ssize_t written = ::write(fd, data, static_cast<size_t>(left));
        if (written < 0) {
            if (errno == EINTR)
                continue;
            throwSystemError("Falha ao gravar ", path, errno);
        }
        data += written;
        left -= written;
    }
}

} // namespace

ExclusiveFile::ExclusiveFile(const QString& folder)
{
    const QString name =
        QLatin1Char('.') + QUuid::createUuid().toString(QUuid::WithoutBraces).toUpper() + QStringLiteral(".partial");
    m_temporary = QDir(folder).filePath(name);
    m_fd = ::open(nativePath(m_temporary).constData(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0644);
    if (m_fd < 0)
        throwSystemError("Falha ao criar ", m_temporary, errno);
}

ExclusiveFile::~ExclusiveFile()
{
    if (!m_committed)
        discard();
}

void ExclusiveFile::write(QByteArrayView bytes)
{
    require(m_fd >= 0 && !m_committed, "Arquivo temporário já fechado.");
    // Every whole slice written is sent on to the disk at once: the flush
    // before the rename then finds little left to wait for, and the kernel
    // never holds the writer back for piling up unwritten pages. Slices are
    // page-aligned and written once, so no write waits for a page on its way
    // to the disk. Only a hint: where it is not supported nothing changes.
    constexpr qint64 kSlice = qint64{8} << 20;
    for (qsizetype at = 0; at < bytes.size();) {
        const qsizetype length = std::min<qint64>(bytes.size() - at, kSlice - m_written % kSlice);
        writeAll(m_fd, bytes.sliced(at, length), m_temporary);
        at += length;
        m_written += length;
        const qint64 whole = m_written / kSlice * kSlice;
        if (whole > m_sent) {
            ::sync_file_range(m_fd, m_sent, whole - m_sent, SYNC_FILE_RANGE_WRITE);
            m_sent = whole;
        }
    }
}

void ExclusiveFile::commit(const QString& target, const QString& existsMessage)
{
    require(m_fd >= 0 && !m_committed, "Arquivo temporário já fechado.");
    const int fd = m_fd;
    m_fd = -1;
    // The data must be on disk before the name points at it: after a crash the
    // target is then either absent or complete, never empty or partial.
    // (Writes go straight to the descriptor, so there is no buffer to flush.)
    if (::fsync(fd) != 0) {
        const int error = errno;
        ::close(fd);
        throwSystemError("Falha ao gravar ", m_temporary, error);
    }
    if (::close(fd) != 0)
        throwSystemError("Falha ao gravar ", m_temporary, errno);
    const int error = moveNoReplace(m_temporary, target);
    if (error == EEXIST)
        throw ArchiveError(existsMessage);
    if (error != 0)
        throwSystemError("Falha ao mover para ", target, error);
    m_committed = true;
}

void ExclusiveFile::discard() noexcept
{
    if (m_fd >= 0) {
        ::close(m_fd);
        m_fd = -1;
    }
    if (!m_temporary.isEmpty())
        ::unlink(nativePath(m_temporary).constData());
}

void writeNewFile(const QString& path, QByteArrayView bytes, const QString& existsMessage)
{
    const QByteArray native = nativePath(path);
    const int fd = ::open(native.constData(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0644);
    if (fd < 0) {
        if (errno == EEXIST)
            throw ArchiveError(existsMessage);
        throwSystemError("Falha ao criar ", path, errno);
    }
    try {
        writeAll(fd, bytes, path);
    } catch (...) {
        ::close(fd);
        ::unlink(native.constData());
        throw;
    }
    if (::close(fd) != 0) {
        const int error = errno;
        ::unlink(native.constData());
        throwSystemError("Falha ao gravar ", path, error);
    }
}

int moveNoReplace(const QString& from, const QString& to)
{
    const QByteArray source = nativePath(from);
    const QByteArray target = nativePath(to);
    if (::renameat2(AT_FDCWD, source.constData(), AT_FDCWD, target.constData(), RENAME_NOREPLACE) == 0)
        return 0;
    if (errno != EINVAL && errno != ENOSYS && errno != ENOTSUP)
        return errno;
    // Without RENAME_NOREPLACE: link() refuses an existing target just the same.
    if (::link(source.constData(), target.constData()) != 0)
        return errno;
    ::unlink(source.constData());
    return 0;
}

bool pathExists(const QString& path)
{
    struct stat info;
    return ::lstat(nativePath(path).constData(), &info) == 0;
}

} // namespace tapegrove

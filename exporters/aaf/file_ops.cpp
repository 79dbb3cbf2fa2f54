#include "exporters/aaf/file_ops.h"

#include "base/errors.h"
#include "base/exclusive_file.h"

#include <QDir>
#include <QFile>
#include <QScopeGuard>
#include <QUuid>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <cerrno>
#include <cstdio>
#include <cstring>

namespace tapegrove::AAFFiles {

void fail(const char* what, const QString& path, int error)
{
    throw ArchiveError(QString::fromUtf8(what) + path + QStringLiteral(": ")
                       + QString::fromLocal8Bit(std::strerror(error)) + QLatin1Char('.'));
}

TemporaryFolder::TemporaryFolder(const QString& folder)
{
    m_path = QDir(folder).filePath(QStringLiteral(".aaf-") + QUuid::createUuid().toString(QUuid::WithoutBraces));
    if (::mkdir(QFile::encodeName(m_path).constData(), 0700) != 0)
        fail("Falha ao criar ", m_path, errno);
}

TemporaryFolder::~TemporaryFolder()
{
    QDir(m_path).removeRecursively();
}

QString TemporaryFolder::filePath(const QString& name) const
{
    return QDir(m_path).filePath(name);
}

NewFile::NewFile(const QString& path) : m_path(path)
{
    m_fd = ::open(QFile::encodeName(path).constData(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0644);
    if (m_fd < 0)
        fail("Falha ao criar ", path, errno);
}

NewFile::~NewFile()
{
    if (m_fd >= 0)
        ::close(m_fd);
}

void NewFile::write(QByteArrayView bytes)
{
    const char* data = bytes.data();
    auto left = static_cast<std::size_t>(bytes.size());
    while (left > 0) {
        const ssize_t written = ::write(m_fd, data, left);
        if (written < 0) {
            if (errno == EINTR)
                continue;
            fail("Falha ao gravar ", m_path, errno);
        }
        data += written;
        left -= static_cast<std::size_t>(written);
    }
}

void NewFile::copyFrom(const QString& source)
{
    const int in = ::open(QFile::encodeName(source).constData(), O_RDONLY | O_CLOEXEC);
    if (in < 0)
        fail("Falha ao abrir ", source, errno);
    const auto closeIn = qScopeGuard([in] { ::close(in); });
    for (;;) {
        const ssize_t copied = ::copy_file_range(in, nullptr, m_fd, nullptr, std::size_t{1} << 30, 0);
        if (copied == 0)
            return;
        if (copied > 0)
            continue;
        if (errno == EINTR)
            continue;
        if (errno != EXDEV && errno != ENOSYS && errno != EINVAL && errno != EOPNOTSUPP)
            fail("Falha ao copiar ", source, errno);
        break;
    }
    // Where the kernel cannot copy between these files, through a buffer.
    QByteArray buffer(1 << 20, Qt::Uninitialized);
    for (;;) {
        const ssize_t got = ::read(in, buffer.data(), static_cast<std::size_t>(buffer.size()));
        if (got < 0 && errno == EINTR)
            continue;
        if (got < 0)
            fail("Falha ao ler ", source, errno);
        if (got == 0)
            return;
        write(QByteArrayView(buffer.constData(), got));
    }
}

void NewFile::close()
{
    if (::fsync(m_fd) != 0)
        fail("Falha ao gravar ", m_path, errno);
    const int fd = m_fd;
    m_fd = -1;
    if (::close(fd) != 0)
        fail("Falha ao gravar ", m_path, errno);
}

bool moveNoReplace(const QString& from, const QString& to)
{
    const int error = tapegrove::moveNoReplace(from, to);
    if (error == EEXIST)
        return false;
    if (error != 0)
        fail("Falha ao mover para ", to, error);
    return true;
}

void removeQuietly(const QString& path)
{
    ::unlink(QFile::encodeName(path).constData());
}

} // namespace tapegrove::AAFFiles

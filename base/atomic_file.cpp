#include "base/atomic_file.h"

#include "base/errors.h"
#include "base/file_name_fit.h"

#include <QFile>
#include <QFileInfo>
#include <QUuid>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <cerrno>
#include <cstdio>
#include <cstring>

namespace tapegrove {

namespace {

[[noreturn]] void throwSystemError(const char* what, const QString& path, int error)
{
    throw ArchiveError(QString::fromUtf8(what) + path + QStringLiteral(": ")
                       + QString::fromLocal8Bit(std::strerror(error)) + QLatin1Char('.'));
}

// Owns the temporary until it has been renamed into place.
class Temporary {
public:
    explicit Temporary(const QString& target)
    {
        const QFileInfo info(target);
        // The target's name is cut where needed so that the temporary's fits too.
        m_path = info.path() + QLatin1Char('/')
                 + fitFileName(
                     QLatin1Char('.') + info.fileName(),
                     QLatin1Char('.') + QUuid::createUuid().toString(QUuid::WithoutBraces) + QStringLiteral(".tmp"));
        m_native = QFile::encodeName(m_path);
        // 0666 less the umask, as any new file; a replaced file keeps its mode.
        m_fd = ::open(m_native.constData(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0666);
        if (m_fd < 0)
            throwSystemError("Falha ao criar ", m_path, errno);
        struct stat old;
        if (::stat(QFile::encodeName(target).constData(), &old) == 0 && S_ISREG(old.st_mode))
            ::fchmod(m_fd, old.st_mode & 07777);
    }
    ~Temporary()
    {
        if (m_fd >= 0)
            ::close(m_fd);
        if (!m_renamed)
            ::unlink(m_native.constData());
    }
    Temporary(const Temporary&) = delete;
    Temporary& operator=(const Temporary&) = delete;

    void write(QByteArrayView bytes, const QString& target)
    {
        const char* data = bytes.data();
        qsizetype left = bytes.size();
        while (left > 0) {
            // Linux moves at most about 2 GiB per call; larger requests come back short.
            const ssize_t written = ::write(m_fd, data, static_cast<size_t>(left));
            if (written < 0) {
                if (errno == EINTR)
                    continue;
                throwSystemError("Falha ao gravar ", target, errno);
            }
            data += written;
            left -= written;
        }
    }

    // The data reach the disk before the name points at them, so a crash
    // never leaves an empty or partial file under the target's name.
    void replace(const QString& target, Durability durability)
    {
        if (durability == Durability::Flushed && ::fsync(m_fd) != 0)
            throwSystemError("Falha ao gravar ", target, errno);
        const int fd = m_fd;
        m_fd = -1;
        if (::close(fd) != 0)
            throwSystemError("Falha ao gravar ", target, errno);
        if (::rename(m_native.constData(), QFile::encodeName(target).constData()) != 0)
            throwSystemError("Falha ao mover para ", target, errno);
        m_renamed = true;
    }

private:
    QString m_path;
    QByteArray m_native;
    int m_fd = -1;
    bool m_renamed = false;
};

// Makes the rename itself durable; a folder that cannot be synced still holds
// the new file, so a failure here is not reported.
void syncFolder(const QString& target)
{
    const int fd = ::open(QFile::encodeName(QFileInfo(target).path()).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd >= 0) {
        ::fsync(fd);
        ::close(fd);
    }
}

} // namespace

void writeAtomically(const QString& path, QByteArrayView bytes, Durability durability)
{
    Temporary temporary(path);
    temporary.write(bytes, path);
    temporary.replace(path, durability);
    if (durability == Durability::Flushed)
        syncFolder(path);
}

} // namespace tapegrove

#include "exporters/atomic_file_stand_in.h"

#include "base/errors.h"

#include <QFile>
#include <QFileInfo>
#include <QUuid>

#include <fcntl.h>
#include <unistd.h>
#include <cerrno>
#include <cstdio>
#include <cstring>

namespace tapegrove {

namespace {

[[noreturn]] void fail(const char* what, const QString& path, int error)
{
    throw ArchiveError(QString::fromUtf8(what) + path + QStringLiteral(": ")
                       + QString::fromLocal8Bit(std::strerror(error)) + QLatin1Char('.'));
}

} // namespace

void writeAtomically(const QString& path, QByteArrayView bytes)
{
    const QFileInfo target(path);
    const QString temporary = target.absolutePath() + QStringLiteral("/.")
                              + QUuid::createUuid().toString(QUuid::WithoutBraces).toUpper()
                              + QStringLiteral(".partial");
    const QByteArray native = QFile::encodeName(temporary);
    const int fd = ::open(native.constData(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0644);
    if (fd < 0)
        fail("Falha ao criar ", temporary, errno);
    const char* data = bytes.data();
    qsizetype left = bytes.size();
    while (left > 0) {
        const ssize_t written = ::write(fd, data, static_cast<size_t>(left));
        if (written < 0 && errno == EINTR)
            continue;
        if (written < 0) {
            const int error = errno;
            ::close(fd);
            ::unlink(native.constData());
            fail("Falha ao gravar ", path, error);
        }
        data += written;
        left -= written;
    }
    const int synced = ::fsync(fd) == 0 ? 0 : errno;
    const int closed = ::close(fd) == 0 ? 0 : errno;
    if (synced != 0 || closed != 0) {
        ::unlink(native.constData());
        fail("Falha ao gravar ", path, synced != 0 ? synced : closed);
    }
    if (::rename(native.constData(), QFile::encodeName(path).constData()) != 0) {
        const int error = errno;
        ::unlink(native.constData());
        fail("Falha ao mover para ", path, error);
    }
}

} // namespace tapegrove

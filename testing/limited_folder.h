#pragma once

#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QString>

#include <fcntl.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <unistd.h>

namespace tapegrove::testkit {

// A folder below `parent` that the test process cannot write to (read-only),
// or one on a small file system that fills up after `fullAfterBytes` bytes.
// A normal user gets the read-only folder through its mode; root writes
// anywhere, so it gets a read-only tmpfs mounted there, and only root can
// mount the small one. `available()` is false when the machine allows
// neither; the test then skips.
class LimitedFolder {
public:
    static LimitedFolder readOnly(const QString& parent) { return LimitedFolder(parent, true, 0); }
    static LimitedFolder full(const QString& parent, qint64 fullAfterBytes)
    {
        return LimitedFolder(parent, false, fullAfterBytes);
    }

    LimitedFolder(LimitedFolder&& other) noexcept
        : m_path(std::move(other.m_path)), m_mounted(other.m_mounted), m_available(other.m_available)
    {
        other.m_available = false;
        other.m_mounted = false;
    }
    LimitedFolder& operator=(LimitedFolder&&) = delete;
    ~LimitedFolder()
    {
        if (m_mounted)
            ::umount2(QFile::encodeName(m_path).constData(), MNT_DETACH);
        else if (m_available)
            ::chmod(QFile::encodeName(m_path).constData(), 0755);
    }

    bool available() const { return m_available; }
    const QString& path() const { return m_path; }

    // Takes every byte still free on the small file system, so that the next
    // write there fails for want of room.
    void fillUp() const
    {
        const QByteArray native = QFile::encodeName(m_path + QStringLiteral("/.enchimento"));
        const int fd = ::open(native.constData(), O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0644);
        if (fd < 0)
            return;
        const QByteArray block(4096, '\0');
        while (::write(fd, block.constData(), static_cast<size_t>(block.size())) > 0) {
        }
        // Whatever is left is less than a block.
        while (::write(fd, block.constData(), 1) > 0) {
        }
        ::close(fd);
    }

private:
    LimitedFolder(const QString& parent, bool readOnly, qint64 bytes)
        : m_path(QDir(parent).filePath(readOnly ? QStringLiteral("somente-leitura") : QStringLiteral("cheia")))
    {
        if (!QDir().mkpath(m_path))
            return;
        const QByteArray native = QFile::encodeName(m_path);
        if (::geteuid() != 0) {
            m_available = readOnly && ::chmod(native.constData(), 0555) == 0;
            return;
        }
        const QByteArray options = "size=" + QByteArray::number(readOnly ? 65536 : bytes) + ",mode=0755";
        m_mounted = ::mount("tmpfs", native.constData(), "tmpfs", readOnly ? MS_RDONLY : 0, options.constData()) == 0;
        m_available = m_mounted;
    }

    QString m_path;
    bool m_mounted = false;
    bool m_available = false;
};

} // namespace tapegrove::testkit

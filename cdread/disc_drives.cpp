#include "cdread/disc_drives.h"

#include <QFile>
#include <QProcess>

#include <fcntl.h>
#include <linux/cdrom.h>
#include <sys/ioctl.h>
#include <unistd.h>

namespace tapegrove {

namespace {

constexpr int kProgramTimeoutMs = 30000;

// Runs a program by absolute path with an argument list; its output, or absent when it
// cannot start or does not end in time. Standard error is dropped so no pipe can fill.
std::optional<QByteArray> output(const QString& program, const QStringList& arguments)
{
    QProcess process;
    process.setStandardErrorFile(QProcess::nullDevice());
    process.start(program, arguments);
    if (!process.waitForStarted() || !process.waitForFinished(kProgramTimeoutMs)) {
        process.kill();
        process.waitForFinished();
        return std::nullopt;
    }
    return process.readAllStandardOutput();
}

} // namespace

std::optional<QByteArray> SystemDiscDrives::listBlockDevices()
{
    return output(QStringLiteral("/usr/bin/lsblk"),
                  {QStringLiteral("--json"), QStringLiteral("--bytes"), QStringLiteral("--nodeps"),
                   QStringLiteral("-o"), QStringLiteral("NAME,PATH,TYPE,SIZE,LABEL,MODEL")});
}

std::optional<QByteArray> SystemDiscDrives::udevProperties(const QString& device)
{
    return output(QStringLiteral("/usr/bin/udevadm"),
                  {QStringLiteral("info"), QStringLiteral("--query=property"), QStringLiteral("--name=") + device});
}

bool SystemDiscDrives::ejectByRequest(const QString& device)
{
    // Non-blocking, so an empty or spinning-up drive does not hold the open.
    const int fd = ::open(QFile::encodeName(device).constData(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0)
        return false;
    const bool ejected = ::ioctl(fd, CDROMEJECT, 0) == 0;
    ::close(fd);
    return ejected;
}

int SystemDiscDrives::ejectProgram(const QString& device)
{
    QProcess process;
    process.setStandardOutputFile(QProcess::nullDevice());
    process.setStandardErrorFile(QProcess::nullDevice());
    process.start(QStringLiteral("/usr/bin/eject"), device.isEmpty() ? QStringList{} : QStringList{device});
    if (!process.waitForStarted())
        return -1;
    if (!process.waitForFinished(kProgramTimeoutMs)) {
        process.kill();
        process.waitForFinished();
        return -1;
    }
    return process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1;
}

} // namespace tapegrove

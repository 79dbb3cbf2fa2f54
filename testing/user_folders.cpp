#include "testing/user_folders.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QDir>
#include <QSettings>
#include <QThread>

namespace tapegrove::testkit {

namespace {

const char* const kVariables[] = {"XDG_DATA_HOME", "XDG_CACHE_HOME", "XDG_CONFIG_HOME"};

QString configFolder(const QString& root)
{
    return root + QStringLiteral("/config");
}

} // namespace

UserFolders::UserFolders()
{
    for (const char* name : kVariables) {
        m_saved[name] = qgetenv(name);
        const QString folder = m_dir.path() + QLatin1Char('/') + QString::fromLatin1(name).toLower();
        QDir().mkpath(folder);
        qputenv(name, QFile::encodeName(folder));
    }
    QSettings::setPath(QSettings::NativeFormat, QSettings::UserScope, configFolder(m_dir.path()));
    QSettings::setPath(QSettings::IniFormat, QSettings::UserScope, configFolder(m_dir.path()));
}

UserFolders::~UserFolders()
{
    for (const auto& [name, value] : m_saved)
        qputenv(name.constData(), value);
    const QString config = QFile::decodeName(m_saved["XDG_CONFIG_HOME"]);
    QSettings::setPath(QSettings::NativeFormat, QSettings::UserScope, config);
    QSettings::setPath(QSettings::IniFormat, QSettings::UserScope, config);
}

QString UserFolders::dataFolder() const
{
    return m_dir.path() + QStringLiteral("/xdg_data_home/Tapegrove");
}

bool waitUntil(const std::function<bool()>& done, int timeoutMs)
{
    QDeadlineTimer deadline(timeoutMs);
    while (!done()) {
        if (deadline.hasExpired())
            return false;
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
        QThread::msleep(1);
    }
    return true;
}

} // namespace tapegrove::testkit

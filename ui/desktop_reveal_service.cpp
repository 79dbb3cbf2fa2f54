#include "ui/desktop_reveal_service.h"

#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusPendingCallWatcher>
#include <QDesktopServices>
#include <QDir>
#include <QFileInfo>
#include <QStringList>

namespace tapegrove {

DesktopRevealService::DesktopRevealService(OpenUrl open) : m_open(std::move(open))
{
    if (!m_open)
        m_open = [](const QUrl& url) { return QDesktopServices::openUrl(url); };
}

QString RevealRules::fallbackFolder(const QString& path)
{
    const QString clean = QDir::cleanPath(QFileInfo(path).absoluteFilePath());
    return clean == QLatin1String("/") ? clean : QFileInfo(clean).absolutePath();
}

void DesktopRevealService::openFolder(const QString& path) const
{
    m_open(QUrl::fromLocalFile(RevealRules::fallbackFolder(path)));
}

void DesktopRevealService::reveal(const QString& path)
{
    QDBusConnection bus = QDBusConnection::sessionBus();
    if (!bus.isConnected()) {
        openFolder(path);
        return;
    }
    QDBusMessage call = QDBusMessage::createMethodCall(
        QStringLiteral("org.freedesktop.FileManager1"), QStringLiteral("/org/freedesktop/FileManager1"),
        QStringLiteral("org.freedesktop.FileManager1"), QStringLiteral("ShowItems"));
    const QString uri = QUrl::fromLocalFile(QFileInfo(path).absoluteFilePath()).toString(QUrl::FullyEncoded);
    call << QStringList{uri} << QString();
    // Asynchronous, so a slow or missing file manager never blocks the window.
    auto* watcher = new QDBusPendingCallWatcher(bus.asyncCall(call, 5000));
    const OpenUrl open = m_open;
    QObject::connect(watcher, &QDBusPendingCallWatcher::finished, watcher,
                     [watcher, open, path](QDBusPendingCallWatcher*) {
                         if (watcher->isError())
                             open(QUrl::fromLocalFile(RevealRules::fallbackFolder(path)));
                         watcher->deleteLater();
                     });
}

} // namespace tapegrove

// The reveal service against a file manager on a private session bus: the
// request reaches FileManager1.ShowItems as a file URI; with no file manager
// on the bus the folder is opened instead. Its own program, because the
// session bus is chosen once per process.
#include "ui/desktop_reveal_service.h"

#include "testing/user_folders.h"

#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QProcess>
#include <QStandardPaths>

#include <gtest/gtest.h>

namespace tapegrove {
namespace {

class FakeFileManager : public QObject {
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.freedesktop.FileManager1")

public:
    QStringList shown;

public slots:
    void ShowItems(const QStringList& uris, const QString& startupId)
    {
        Q_UNUSED(startupId);
        shown.append(uris);
    }
};

TEST(DesktopRevealServiceOnDBus, AsksTheFileManagerAndFallsBackWithoutOne)
{
    const QString daemon = QStandardPaths::findExecutable(QStringLiteral("dbus-daemon"));
    if (daemon.isEmpty())
        GTEST_SKIP() << "dbus-daemon is not installed";
    QProcess bus;
    bus.start(daemon, {QStringLiteral("--session"), QStringLiteral("--nofork"), QStringLiteral("--print-address=1")});
    ASSERT_TRUE(bus.waitForReadyRead(10000));
    const QByteArray address = bus.readLine().trimmed();
    ASSERT_FALSE(address.isEmpty());
    qputenv("DBUS_SESSION_BUS_ADDRESS", address);

    QList<QUrl> opened;
    DesktopRevealService service([&opened](const QUrl& url) {
        opened.append(url);
        return true;
    });
    // Nobody owns the name yet: the folder opens.
    service.reveal(QStringLiteral("/saida/Banda.aaf"));
    ASSERT_TRUE(testkit::waitUntil([&] { return !opened.isEmpty(); }));
    EXPECT_EQ(opened.front(), QUrl::fromLocalFile(QStringLiteral("/saida")));

    {
        QDBusConnection manager = QDBusConnection::connectToBus(QString::fromUtf8(address), QStringLiteral("fm"));
        ASSERT_TRUE(manager.isConnected());
        FakeFileManager fake;
        ASSERT_TRUE(manager.registerObject(QStringLiteral("/org/freedesktop/FileManager1"), &fake,
                                           QDBusConnection::ExportAllSlots));
        ASSERT_TRUE(manager.registerService(QStringLiteral("org.freedesktop.FileManager1")));
        service.reveal(QStringLiteral("/saida/com espaço/Banda.als"));
        ASSERT_TRUE(testkit::waitUntil([&] { return !fake.shown.isEmpty(); }));
        EXPECT_EQ(fake.shown, QStringList{"file:///saida/com%20espa%C3%A7o/Banda.als"});
        EXPECT_EQ(opened.size(), 1) << "the file manager answered: no fallback";
        manager.unregisterService(QStringLiteral("org.freedesktop.FileManager1"));
    }
    QDBusConnection::disconnectFromBus(QStringLiteral("fm"));
    bus.terminate();
    bus.waitForFinished(5000);
}

} // namespace
} // namespace tapegrove

#include "desktop_reveal_dbus_test.moc"

#pragma once

#include <QByteArray>
#include <QString>
#include <QTemporaryDir>

#include <functional>
#include <map>

namespace tapegrove::testkit {

// Gives one test its own settings and per-user data and cache folders (ctest
// runs tests in parallel processes that would otherwise share them), and
// restores the previous ones when it goes away.
class UserFolders {
public:
    UserFolders();
    ~UserFolders();
    UserFolders(const UserFolders&) = delete;
    UserFolders& operator=(const UserFolders&) = delete;

    QString root() const { return m_dir.path(); }
    // ".../Tapegrove" below the data folder, where the stores live.
    QString dataFolder() const;

private:
    QTemporaryDir m_dir;
    std::map<QByteArray, QByteArray> m_saved;
};

// Runs the event loop until `done` holds or `timeoutMs` passes; false on timeout.
bool waitUntil(const std::function<bool()>& done, int timeoutMs = 10000);

} // namespace tapegrove::testkit

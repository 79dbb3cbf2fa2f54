#include "base/app_folders.h"

#include <QDir>
#include <QStandardPaths>

namespace tapegrove::AppFolders {

namespace {

QString applicationFolder(QStandardPaths::StandardLocation location)
{
    const QString folder = QStandardPaths::writableLocation(location) + QStringLiteral("/Tapegrove");
    QDir().mkpath(folder);
    return folder;
}

} // namespace

QString data()
{
    return applicationFolder(QStandardPaths::GenericDataLocation);
}

QString cache()
{
    return applicationFolder(QStandardPaths::GenericCacheLocation);
}

} // namespace tapegrove::AppFolders

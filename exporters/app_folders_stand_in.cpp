#include "exporters/app_folders_stand_in.h"

#include <QDir>
#include <QStandardPaths>

namespace tapegrove {

QString AppFoldersStandIn::data()
{
    const QString folder =
        QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation) + QStringLiteral("/Tapegrove");
    QDir().mkpath(folder);
    return folder;
}

} // namespace tapegrove

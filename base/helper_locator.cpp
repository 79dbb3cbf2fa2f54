#include "base/helper_locator.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>

namespace tapegrove::HelperLocator {

QString discreader()
{
    return discreader(QCoreApplication::applicationDirPath());
}

QString discreader(const QString& applicationFolder)
{
    const QDir folder(QDir(applicationFolder).absolutePath());
    const QString candidates[] = {
        folder.filePath(QStringLiteral("../libexec/tapegrove/discreader")),
        folder.filePath(QStringLiteral("../discreader/discreader")),
    };
    for (const QString& candidate : candidates) {
        const QFileInfo info(candidate);
        if (info.isFile() && info.isExecutable())
            return QDir::cleanPath(info.absoluteFilePath());
    }
    return {};
}

} // namespace tapegrove::HelperLocator

#include "base/app_folders.h"
#include "base/atomic_file.h"
#include "exporters/ableton_exporter.h"

#include "base/errors.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <new>

namespace tapegrove {

QString AbletonExporter::customTemplate()
{
    return AppFolders::data() + QStringLiteral("/modelo_vs.als");
}

std::optional<QString> AbletonExporter::templateInUse()
{
    const QString custom = customTemplate();
    if (QFileInfo(custom).isFile())
        return custom;
    return bundledTemplate();
}

void AbletonExporter::installTemplate(const QString& chosen)
{
    const QString unreadable = QStringLiteral("Não foi possível ler o modelo do Ableton.");
    QByteArray bytes;
    try {
        QFile file(chosen);
        require(file.open(QIODevice::ReadOnly), unreadable);
        bytes = file.readAll();
        require(file.error() == QFileDevice::NoError, unreadable);
    } catch (const std::bad_alloc&) {
        throw ArchiveError(unreadable);
    }
    const QString text = gunzipBytes(bytes);
    require(text.contains(QLatin1String("<AudioClip ")), "Esse Live Set não tem nenhum clipe de áudio no arranjo.");

    const QString stored = customTemplate();
    const QFileInfo chosenInfo(chosen);
    const QFileInfo storedInfo(stored);
    // The stored template itself: replacing it by its own bytes would change nothing.
    if (storedInfo.exists() && chosenInfo.canonicalFilePath() == storedInfo.canonicalFilePath())
        return;
    require(QDir().mkpath(storedInfo.absolutePath()),
            QStringLiteral("Não foi possível criar a pasta ") + storedInfo.absolutePath() + QLatin1Char('.'));
    writeAtomically(stored, bytes);
}

} // namespace tapegrove

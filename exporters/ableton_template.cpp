#include "base/app_folders.h"
#include "base/atomic_file.h"
#include "exporters/ableton_exporter.h"

#include "base/errors.h"

#include <QDir>
#include <QFileInfo>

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

void AbletonExporter::installTemplate(const QString& chosen, std::int64_t textLimit)
{
    const QByteArray bytes = readLiveSetFile(chosen, textLimit);
    const QString text = gunzipBytes(bytes, textLimit);
    require(text.contains(QLatin1String("<AudioClip ")), "Esse Live Set não tem nenhum clipe de áudio no arranjo.");
    // What every migration will do with it, tried once on a muted track of one
    // clip, which takes every rewrite: a template that would fail them all is
    // refused now, with the reason, and the stored one stays.
    const AlsTrack sample{QStringLiteral("Modelo"), 0, true, QString(), 48000, 48000, {{0, 48000}}, 0};
    buildSet(text, {sample}, 120, 4, 4);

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

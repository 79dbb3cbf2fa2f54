#include "model/store_file.h"

#include "base/atomic_file.h"
#include "base/errors.h"
#include "base/regular_file.h"

#include <QDateTime>
#include <QFile>
#include <QFileInfo>

#include <new>

namespace tapegrove {

Q_LOGGING_CATEGORY(lcStores, "tapegrove.stores")

std::optional<QJsonObject> StoreFile::read(const QString& path)
{
    if (!QFile::exists(path))
        return std::nullopt;
    return readExisting(path);
}

QJsonObject StoreFile::readExisting(const QString& path)
{
    QJsonParseError error;
    QJsonDocument document;
    try {
        document = QJsonDocument::fromJson(RegularFile(path).readAll(kSizeLimit), &error);
    } catch (const std::bad_alloc&) {
        throw ArchiveError(RegularFile::failure(path, QStringLiteral("memória insuficiente para ler o arquivo.")));
    }
    if (error.error != QJsonParseError::NoError)
        throw ArchiveError(error.errorString());
    require(document.isObject(), "JSON inválido: o arquivo não contém um objeto.");
    return document.object();
}

bool StoreFile::setAside(const QString& path)
{
    const QString stamp = QDateTime::currentDateTimeUtc().toString(QStringLiteral("yyyyMMdd-HHmmss"));
    QString aside = path + QStringLiteral(".danificado-") + stamp;
    for (int n = 2; QFileInfo::exists(aside) || QFileInfo(aside).isSymLink(); ++n)
        aside = path + QStringLiteral(".danificado-") + stamp + QLatin1Char('-') + QString::number(n);
    if (!QFile::rename(path, aside)) {
        qCWarning(lcStores).noquote() << "Could not read" << path << "and could not move it aside to" << aside
                                      << "- leaving it untouched and not writing the change.";
        return false;
    }
    qCWarning(lcStores).noquote() << "Could not read" << path << "- kept it as" << aside << "and started a new file.";
    return true;
}

bool StoreFile::write(const QString& path, const QJsonObject& object, QJsonDocument::JsonFormat format)
{
    try {
        writeAtomically(path, QJsonDocument(object).toJson(format));
    } catch (const ArchiveError& error) {
        qCWarning(lcStores).noquote() << "Could not write" << path << ":" << error.message();
        return false;
    }
    return true;
}

} // namespace tapegrove

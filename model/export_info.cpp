#include "model/export_info.h"

#include "base/atomic_file.h"
#include "base/errors.h"
#include "base/sha256.h"

#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QJsonParseError>

#include <algorithm>

namespace tapegrove {

namespace {

QByteArray infoJson(const std::vector<QByteArray>& records)
{
    QJsonArray array;
    for (std::size_t i = 0; i < records.size(); ++i) {
        QJsonParseError error{};
        const QJsonDocument document = QJsonDocument::fromJson(records[i], &error);
        // Any JSON document is kept, an array as well as an object.
        if (error.error != QJsonParseError::NoError) {
            throw ArchiveError(QStringLiteral("registro ") + QString::number(i + 1)
                               + QStringLiteral(" não é um objeto JSON válido (") + error.errorString()
                               + QStringLiteral(")."));
        }
        if (document.isArray())
            array.append(document.array());
        else
            array.append(document.object());
    }
    return QJsonDocument(array).toJson(QJsonDocument::Indented);
}

} // namespace

void ExportInfo::save(const QString& folder, const std::vector<QByteArray>& records, QStringList& messages)
{
    const QDir dir(folder);
    try {
        writeAtomically(dir.filePath(QStringLiteral("info.json")), infoJson(records));
    } catch (const ArchiveError& error) {
        messages.append(QStringLiteral("Falha ao salvar metadados da exportação: ") + error.message());
    }
    try {
        writeAtomically(dir.filePath(QStringLiteral("Relatorio.txt")),
                        (messages.join(QLatin1Char('\n')) + QLatin1Char('\n')).toUtf8());
    } catch (const ArchiveError& error) {
        messages.append(QStringLiteral("Falha ao salvar relatório: ") + error.message());
    }
}

std::optional<QString> ExportInfo::audioDigest(const QString& path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return std::nullopt;
    const qint64 size = file.size();
    if (size <= 44)
        return std::nullopt;
    const uchar* mapped = file.map(0, size);
    QByteArray read;
    if (mapped == nullptr) {
        read = file.readAll();
        if (read.size() != size)
            return std::nullopt;
        mapped = reinterpret_cast<const uchar*>(read.constData());
    }
    const QByteArrayView bytes(mapped, size);
    const QByteArrayView searched = bytes.sliced(12, std::min<qint64>(size, 4096) - 12);
    const qsizetype tag = searched.indexOf(QByteArrayView("data"));
    if (tag < 0)
        return std::nullopt;
    const qint64 start = std::min<qint64>(12 + tag + 8, size);
    return hexDigest(Sha256::of(bytes.sliced(start)));
}

} // namespace tapegrove

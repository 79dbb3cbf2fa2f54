#include "testing/image_files.h"

#include "archive/archive_image.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QtEndian>

#include <stdexcept>

namespace tapegrove::testkit {

namespace {

constexpr std::int64_t kSector = ArchiveImage::kSectorSize;
constexpr std::int64_t kPage = ArchiveImage::kBlockSize;
constexpr std::int64_t kDiscTail = 150 * kSector;

QByteArray paddedTo(QByteArray bytes, std::int64_t boundary)
{
    const std::int64_t rest = bytes.size() % boundary;
    if (rest != 0)
        bytes.append(boundary - rest, '\0');
    return bytes;
}

} // namespace

QByteArray isoBusterDescription(std::uint32_t sectors, const std::vector<std::int64_t>& bad, std::uint32_t sectorSize)
{
    const std::int64_t bitmapSize = (static_cast<std::int64_t>(sectors) + 7) / 8;
    QByteArray ibp(419 + bitmapSize, '\0');
    ibp.replace(0, 16, QByteArray("IBP file\0\0\xAA\xBB\xCC\xDD\xEE\xFF", 16));
    qToLittleEndian<quint32>(2, ibp.data() + 16);
    QByteArray geometry(224, '\0');
    qToLittleEndian<quint32>(sectors, geometry.data() + 12);
    qToLittleEndian<quint32>(sectorSize, geometry.data() + 72);
    for (qsizetype i = 0; i < geometry.size(); ++i)
        ibp[96 + i] = static_cast<char>(geometry[i] ^ 0x14);
    for (const std::int64_t s : bad) {
        if (s < 0 || s / 8 >= bitmapSize)
            throw std::invalid_argument("bad sector outside the bitmap");
        ibp[419 + s / 8] = static_cast<char>(ibp[419 + s / 8] | 1 << s % 8);
    }
    return ibp;
}

QByteArray sectorMapJson(std::int64_t sectors, const std::vector<std::int64_t>& bad)
{
    QJsonArray list;
    for (const std::int64_t s : bad)
        list.append(static_cast<qint64>(s));
    // discreader writes its keys in this order; QJsonObject would sort them.
    QByteArray json = "{\"format\":\"vsimg-1\",\"sectorSize\":2048,\"sectors\":" + QByteArray::number(sectors)
                      + ",\"retries\":3,\"created\":\"2026-01-01T00:00:00Z\",\"bad\":"
                      + QJsonDocument(list).toJson(QJsonDocument::Compact) + "}";
    return json;
}

QString writeImage(const QString& folder, const QByteArray& backup, const ImageFile& file)
{
    const QByteArray data = QByteArray(file.leadingSectors * kSector, '\0') + paddedTo(backup, kSector);
    const std::int64_t sectors = data.size() / kSector;
    const QString stem = folder + QLatin1Char('/') + file.name + QLatin1Char('.');
    switch (file.kind) {
        case ImageKind::Iso:
            writeFile(stem + QStringLiteral("iso"), data);
            if (file.map && !file.bad.empty())
                writeFile(stem + QStringLiteral("vsmap"), sectorMapJson(sectors, file.bad));
            return stem + QStringLiteral("iso");
        case ImageKind::Vsimg:
            writeFile(stem + QStringLiteral("vsimg"), data);
            if (file.map)
                writeFile(stem + QStringLiteral("vsmap"), sectorMapJson(sectors, file.bad));
            return stem + QStringLiteral("vsimg");
        case ImageKind::IsoBuster:
            break;
    }
    writeFile(stem + QStringLiteral("ibq"), data);
    QByteArray ibp = isoBusterDescription(static_cast<std::uint32_t>(sectors), file.bad);
    if (!file.map)
        ibp.truncate(419); // a description that stops before its bitmap
    writeFile(stem + QStringLiteral("ibp"), ibp);
    return stem + QStringLiteral("ibq");
}

std::vector<QByteArray> splitAcrossDiscs(const QByteArray& backup, std::int64_t pagesPerDisc, std::uint32_t backupId)
{
    if (pagesPerDisc < 2)
        throw std::invalid_argument("a disc needs room for a header block and a page");
    const QByteArray pages = paddedTo(backup, kPage);
    const std::vector<ArchiveRecord> records = ArchiveImage::recordHeaders(pages);

    std::vector<QByteArray> discs(1);
    std::size_t current = 0; // the record whose header or contents the page belongs to
    for (std::int64_t at = 0; at < pages.size(); at += kPage) {
        while (current + 1 < records.size() && records[current + 1].header <= at)
            ++current;
        if (discs.back().size() == pagesPerDisc * kPage) {
            discs.emplace_back();
            const bool continues = !records.empty() && records[current].header < at;
            if (continues)
                discs.back() += pages.sliced(records[current].header, kPage);
        }
        discs.back() += pages.sliced(at, kPage);
    }

    for (std::size_t i = 0; i < discs.size(); ++i) {
        QByteArray& disc = discs[i];
        qToBigEndian<quint32>(backupId, disc.data() + 32);
        qToBigEndian<quint16>(static_cast<quint16>(i), disc.data() + 38);
        qToBigEndian<quint16>(static_cast<quint16>(discs.size()), disc.data() + 40);
        disc.append(kDiscTail, '\0');
    }
    return discs;
}

QStringList writeDiscSet(const QString& folder, const std::vector<QByteArray>& discs, ImageKind kind,
                         const std::vector<std::vector<std::int64_t>>& bad)
{
    QStringList paths;
    for (std::size_t i = 0; i < discs.size(); ++i) {
        ImageFile file{.kind = kind};
        if (i < bad.size())
            file.bad = bad[i];
        paths += writeImage(folder + QStringLiteral("/Disco") + QString::number(i + 1), discs[i], file);
    }
    return paths;
}

} // namespace tapegrove::testkit

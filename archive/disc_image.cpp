#include "archive/disc_image.h"

#include "archive/archive_image.h"
#include "archive/isobuster_description.h"
#include "archive/sector_map_reader.h"
#include "base/errors.h"
#include "base/number_text.h"
#include "base/regular_file.h"

#include <QFile>
#include <QFileInfo>

#include <algorithm>
#include <limits>
#include <new>

namespace tapegrove {

namespace DiscImage {

QByteArray readFile(const QString& path)
{
    return RegularFile(path).readPrefix(std::numeric_limits<std::int64_t>::max());
}

QString partnerPath(const QString& path, const QString& lowerExtension)
{
    const QString given = QFileInfo(path).suffix();
    const QString stem = path.chopped(given.size());
    const QString lower = stem + lowerExtension;
    const bool upperCase = given == given.toUpper() && given != given.toLower();
    if (!upperCase || QFileInfo::exists(lower))
        return lower;
    const QString upper = stem + lowerExtension.toUpper();
    return QFileInfo::exists(upper) ? upper : lower;
}

QString folderLabel(const QString& url, qsizetype volumeCount)
{
    const QString folder = QFileInfo(url).absolutePath();
    QString label = QFileInfo(folder).fileName();
    if (label.isEmpty())
        label = folder; // the root folder has no name of its own
    if (volumeCount > 1)
        label += QStringLiteral(" (+") + integerText(volumeCount - 1) + QStringLiteral(" disco(s))");
    return label;
}

QString warning(const QString& url, std::int64_t badSectorCount, bool sectorMapFound, qsizetype volumeCount)
{
    const QString extension = QFileInfo(url).suffix().toLower();
    const QString n = integerText(badSectorCount);
    if (extension == QLatin1StringView("iso"))
        return QStringLiteral("Imagem ISO: sem mapa de setores, a integridade do CD não foi verificada.");
    if (extension == QLatin1StringView("vsimg")) {
        if (badSectorCount > 0)
            return QStringLiteral("CD lido pelo app: ") + n
                   + QStringLiteral(" setor(es) ilegível(is) — trechos afetados são silenciados e listados.");
        if (!sectorMapFound)
            return QStringLiteral("CD lido pelo app sem mapa de setores utilizável: integridade não verificada.");
        return QStringLiteral("CD lido pelo app: nenhum setor com erro.");
    }
    QString note;
    if (!sectorMapFound)
        note = QStringLiteral("Mapa de setores do IsoBuster não encontrado: integridade não verificada.");
    else if (badSectorCount > 0)
        note = QStringLiteral("Mapa de setores do IsoBuster: ") + n
               + QStringLiteral(" setor(es) com erro — trechos afetados são silenciados e listados.");
    else
        note = QStringLiteral("Mapa de setores do IsoBuster: nenhum setor com erro.");
    if (volumeCount >= 2)
        note = QStringLiteral("Backup juntado de ") + integerText(volumeCount) + QStringLiteral(" CDs. ") + note;
    return note;
}

} // namespace DiscImage

namespace {

constexpr qsizetype kSignatureSearch = 8 * 1024 * 1024;

bool hasExtension(const QString& extension, std::initializer_list<const char*> names)
{
    return std::any_of(names.begin(), names.end(),
                       [&](const char* name) { return extension == QLatin1StringView(name); });
}

// The common final step: the data must open with the recorder's signature.
ArchiveVolume finish(const QString& dataPath, QByteArray data, std::vector<std::int64_t> bad, bool mapFound)
{
    require(data.startsWith(ArchiveImage::signature()), "Assinatura Roland VS-1680 ausente.");
    const QString url = QFileInfo(dataPath).absoluteFilePath();
    return ArchiveVolume{url, std::move(data), std::move(bad), mapFound, QStringList{url}};
}

// ISO, CUE, VSIMG and VSMAP: a plain run of 2048-byte sectors, perhaps with
// other data (an ISO file system) before the backup.
ArchiveVolume loadSectorImage(const QString& path, const QString& extension)
{
    QString dataPath = path;
    if (extension == QLatin1StringView("cue"))
        dataPath = DiscImage::partnerPath(path, QStringLiteral("iso"));
    else if (extension == QLatin1StringView("vsmap"))
        dataPath = DiscImage::partnerPath(path, QStringLiteral("vsimg"));

    QByteArray data = DiscImage::readFile(dataPath);
    const qsizetype sector = ArchiveImage::kSectorSize;
    require(data.size() >= sector && data.size() % sector == 0,
            "Imagem incompleta (o tamanho não é múltiplo de 2048 bytes).");

    // Only a signature on a sector boundary moves the start; any other first
    // occurrence leaves the data as read, and the final check refuses it.
    std::int64_t shift = 0;
    if (!data.startsWith(ArchiveImage::signature())) {
        const qsizetype at =
            QByteArrayView(data).first(std::min(data.size(), kSignatureSearch)).indexOf(ArchiveImage::signature());
        if (at > 0 && at % sector == 0) {
            shift = at / sector;
            data.remove(0, at); // drops the front without copying the rest
        }
    }

    const QString mapPath =
        extension == QLatin1StringView("vsmap") ? path : DiscImage::partnerPath(dataPath, QStringLiteral("vsmap"));
    std::optional<std::vector<std::int64_t>> listed = SectorMapReader::read(mapPath, data.size() / sector + shift);
    std::vector<std::int64_t> bad;
    if (listed)
        bad = SectorMapReader::place(std::move(*listed), shift, data.size() / sector);
    return finish(dataPath, std::move(data), std::move(bad), listed.has_value());
}

ArchiveVolume loadIsoBuster(const QString& path, const QString& extension)
{
    const bool descriptionGiven = extension == QLatin1StringView("ibp");
    require(descriptionGiven || extension == QLatin1StringView("ibq"),
            "Selecione CD.ibp ou CD.ibq, mantendo o par na mesma pasta.");
    const QString dataPath = descriptionGiven ? DiscImage::partnerPath(path, QStringLiteral("ibq")) : path;
    const QString descriptionPath = descriptionGiven ? path : DiscImage::partnerPath(path, QStringLiteral("ibp"));

    // The geometry comes first and is checked against the data file before the
    // bitmap is read and expanded: a crafted sector count must not make the
    // reader list billions of sectors, nor read a huge description whole.
    const IsoBusterDescription geometry =
        IsoBusterDescription::parse(RegularFile(descriptionPath).readPrefix(IsoBusterDescription::kBitmapOffset));
    QByteArray data = DiscImage::readFile(dataPath);
    require(geometry.sectorSize == ArchiveImage::kSectorSize && geometry.sectors > 0
                && data.size() == geometry.sectors * ArchiveImage::kSectorSize,
            "Geometria IBP/IBQ não suportada ou imagem incompleta.");
    const std::int64_t needed = IsoBusterDescription::kBitmapOffset + (geometry.sectors + 7) / 8;
    IsoBusterDescription description = IsoBusterDescription::parse(RegularFile(descriptionPath).readPrefix(needed));
    if (description.sectors != geometry.sectors)
        description = geometry; // the file changed between the two reads: no usable map
    return finish(dataPath, std::move(data), std::move(description.bad), description.mapFound);
}

} // namespace

ArchiveVolume ArchiveImage::loadVolume(const QString& path)
{
    const QString extension = QFileInfo(path).suffix().toLower();
    try {
        if (hasExtension(extension, {"iso", "cue", "vsimg", "vsmap"}))
            return loadSectorImage(path, extension);
        return loadIsoBuster(path, extension);
    } catch (const std::bad_alloc&) {
        throw ArchiveError(QFileInfo(path).fileName() + QStringLiteral(": memória insuficiente para ler a imagem."));
    }
}

QString ArchiveImage::folderLabel() const
{
    return DiscImage::folderLabel(m_url, m_volumes.size());
}

QString ArchiveImage::warning() const
{
    return DiscImage::warning(m_url, static_cast<std::int64_t>(m_badSectors.size()), m_sectorMapFound,
                              m_volumes.size());
}

} // namespace tapegrove

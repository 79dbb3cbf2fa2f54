#include "archive/disc_image.h"

#include "archive/archive_image.h"
#include "archive/background_sha256.h"
#include "archive/isobuster_description.h"
#include "archive/sector_map_reader.h"
#include "base/errors.h"
#include "base/number_text.h"
#include "base/regular_file.h"

#include <QFile>
#include <QFileInfo>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <exception>
#include <functional>
#include <mutex>
#include <new>
#include <optional>
#include <system_error>
#include <thread>
#include <vector>

#include <unistd.h>

namespace tapegrove {

namespace DiscImage {

namespace {

// The read and hash step: large enough that a read costs far more than a
// system call and a hand-over, small enough that the hash thread starts early
// and has little left when the last chunk is in.
constexpr std::int64_t kChunk = std::int64_t(8) << 20;
constexpr qsizetype kSignatureSearch = 8 * 1024 * 1024;

QString systemReason(int error)
{
    return QString::fromLocal8Bit(std::strerror(error));
}

// Where the backup begins in `head`, the first min(length, 8 MiB) bytes of a
// sector image. Only a first signature on a sector boundary moves the start;
// any other first occurrence leaves it at 0, and the final check refuses it.
qsizetype backupStart(QByteArrayView head)
{
    if (head.startsWith(ArchiveImage::signature()))
        return 0;
    const qsizetype at = head.indexOf(ArchiveImage::signature());
    return at > 0 && at % ArchiveImage::kSectorSize == 0 ? at : 0;
}

// Reads the file into `out` in chunks, on the calling thread and a helper:
// faulting in fresh memory costs a core about as much as hashing, so one
// reader alone would set the pace. Chunks are taken in order and reported as
// soon as every chunk before them is in: `onRead(length, last)` gets the
// length of the run read from the start, growing, one call at a time, with
// `last` once nothing more will come. A chunk that comes up short (the file
// shrank meanwhile) ends the run; the length checks judge what is left.
// Returns the run's final length.
std::int64_t readChunks(const RegularFile& file, const QString& path, char* out,
                        const std::function<void(std::int64_t, bool)>& onRead)
{
    const std::int64_t size = file.size();
    const auto chunks = static_cast<std::size_t>((size + kChunk - 1) / kChunk);
    const auto chunkLength = [&](std::size_t k) {
        return std::min(kChunk, size - static_cast<std::int64_t>(k) * kChunk);
    };
    std::vector<std::int64_t> got(chunks, -1); // bytes read per chunk; -1 until read
    std::mutex mutex;
    std::size_t next = 0;     // the next chunk to take
    std::size_t complete = 0; // chunks read in a row from the start
    std::int64_t length = 0;  // their bytes
    bool ended = false;       // the run is over: a short chunk, or a failure
    std::exception_ptr failure;

    const auto work = [&] {
        try {
            for (;;) {
                std::size_t k = 0;
                {
                    const std::lock_guard lock(mutex);
                    if (ended || next == chunks)
                        return;
                    k = next++;
                }
                const std::int64_t from = static_cast<std::int64_t>(k) * kChunk;
                const std::int64_t wanted = chunkLength(k);
                std::int64_t done = 0;
                while (done < wanted) {
                    const ssize_t n = ::pread(file.descriptor(), out + from + done,
                                              static_cast<std::size_t>(wanted - done), static_cast<off_t>(from + done));
                    if (n < 0) {
                        if (errno == EINTR)
                            continue;
                        throw ArchiveError(RegularFile::failure(path, systemReason(errno)));
                    }
                    if (n == 0)
                        break;
                    done += n;
                }
                const std::lock_guard lock(mutex);
                got[k] = done;
                const std::size_t before = complete;
                bool shortChunk = false;
                while (!ended && complete < chunks && got[complete] >= 0) {
                    length += got[complete];
                    shortChunk = got[complete] < chunkLength(complete);
                    ++complete;
                    ended = shortChunk; // nothing after a short chunk counts
                }
                if (complete > before)
                    onRead(length, ended || complete == chunks);
            }
        } catch (...) {
            const std::lock_guard lock(mutex);
            ended = true;
            if (!failure)
                failure = std::current_exception();
        }
    };

    std::thread helper;
    if (chunks > 1) {
        try {
            helper = std::thread(work);
        } catch (const std::system_error&) {
            // No second reader to be had: this thread reads everything.
        }
    }
    work();
    if (helper.joinable())
        helper.join();
    if (failure)
        std::rethrow_exception(failure);
    return length;
}

} // namespace

ImageBytes readImage(const QString& path, bool findStart)
{
    const RegularFile file(path);
    const std::int64_t size = file.size();
    ImageBytes image;
    try {
        image.storage = LargeBuffer::allocate(static_cast<std::size_t>(size));
    } catch (const ArchiveError&) {
        throw ArchiveError(RegularFile::failure(
            path, QStringLiteral("memória insuficiente para ler ") + integerText(size) + QStringLiteral(" bytes.")));
    }
    char* const out = image.storage->data();

    // The hash starts once it is known where the backup begins: with the first
    // bytes read without a search, after the first 8 MiB with one.
    std::optional<BackgroundSha256> hash;
    const auto onRead = [&](std::int64_t length, bool last) {
        if (!hash && (!findStart || length >= kSignatureSearch || last)) {
            if (findStart)
                image.start = backupStart(QByteArrayView(out, std::min<std::int64_t>(length, kSignatureSearch)));
            hash.emplace(out + image.start);
        }
        if (hash)
            hash->filled(static_cast<std::size_t>(std::max<std::int64_t>(0, length - image.start)));
    };
    image.length = static_cast<qsizetype>(readChunks(file, path, out, onRead));
    if (!hash)
        onRead(image.length, true); // an empty file
    image.digest = hash->finish();
    return image;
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

bool hasExtension(const QString& extension, std::initializer_list<const char*> names)
{
    return std::any_of(names.begin(), names.end(),
                       [&](const char* name) { return extension == QLatin1StringView(name); });
}

// The common final step: the data must open with the recorder's signature.
// The volume's data is a view of the memory read, which it shares.
ArchiveVolume finish(const QString& dataPath, const DiscImage::ImageBytes& image, std::vector<std::int64_t> bad,
                     bool mapFound)
{
    QByteArray data = image.bytes();
    require(data.startsWith(ArchiveImage::signature()), "Assinatura Roland VS-1680 ausente.");
    const QString url = QFileInfo(dataPath).absoluteFilePath();
    ArchiveVolume volume(url, std::move(data), std::move(bad), mapFound, QStringList{url});
    volume.storage = image.storage;
    volume.knownDigest = {volume.data.constData(), volume.data.size(), image.digest};
    return volume;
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

    const DiscImage::ImageBytes image = DiscImage::readImage(dataPath, true);
    const qsizetype sector = ArchiveImage::kSectorSize;
    require(image.length >= sector && image.length % sector == 0,
            "Imagem incompleta (o tamanho não é múltiplo de 2048 bytes).");
    // The bytes before the backup stay out of the volume's view of the
    // memory read; nothing is moved or copied.
    const std::int64_t shift = image.start / sector;
    const std::int64_t kept = (image.length - image.start) / sector;

    const QString mapPath =
        extension == QLatin1StringView("vsmap") ? path : DiscImage::partnerPath(dataPath, QStringLiteral("vsmap"));
    std::optional<std::vector<std::int64_t>> listed = SectorMapReader::read(mapPath, kept + shift);
    std::vector<std::int64_t> bad;
    if (listed)
        bad = SectorMapReader::place(std::move(*listed), shift, kept);
    return finish(dataPath, image, std::move(bad), listed.has_value());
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
    const DiscImage::ImageBytes image = DiscImage::readImage(dataPath, false);
    require(geometry.sectorSize == ArchiveImage::kSectorSize && geometry.sectors > 0
                && image.length == geometry.sectors * ArchiveImage::kSectorSize,
            "Geometria IBP/IBQ não suportada ou imagem incompleta.");
    const std::int64_t needed = IsoBusterDescription::kBitmapOffset + (geometry.sectors + 7) / 8;
    IsoBusterDescription description = IsoBusterDescription::parse(RegularFile(descriptionPath).readPrefix(needed));
    if (description.sectors != geometry.sectors)
        description = geometry; // the file changed between the two reads: no usable map
    return finish(dataPath, image, std::move(description.bad), description.mapFound);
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

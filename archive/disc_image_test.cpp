#include "archive/disc_image.h"

#include "archive/archive_image.h"
#include "testing/backup_builder.h"
#include "testing/error_text.h"
#include "testing/image_files.h"
#include "testing/qt_printers.h"
#include "testing/record_builders.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <functional>
#include <memory>

namespace tapegrove {
namespace {

using testkit::BackupBuilder;
using testkit::ImageFile;
using testkit::ImageKind;
using testkit::writeFile;
using testkit::writeImage;
using Sectors = std::vector<std::int64_t>;

constexpr std::int64_t kSector = ArchiveImage::kSectorSize;

// A small backup: a song header and a take of a little more than one page.
QByteArray sampleBackup()
{
    QByteArray take(40000, Qt::Uninitialized);
    for (qsizetype i = 0; i < take.size(); ++i)
        take[i] = static_cast<char>(i * 7);
    return BackupBuilder().record("SONG", QByteArray(100, 's')).record("TAKE0001", take).bytes();
}

// The backup as the loader returns it: padded to whole sectors.
QByteArray sectors(const QByteArray& backup)
{
    return backup + QByteArray((kSector - backup.size() % kSector) % kSector, '\0');
}

class DiscImageTest : public ::testing::Test {
protected:
    QString path(const QString& name) const { return m_dir.filePath(name); }

    // The message of the ArchiveError that loading `file` throws; "" when it loads.
    static QString loadError(const QString& file)
    {
        return testkit::errorOf([&] { ArchiveImage::loadVolume(file); });
    }

    QTemporaryDir m_dir;
    const QByteArray m_backup = sampleBackup();
};

TEST_F(DiscImageTest, IsoBusterPairFromEitherFile)
{
    const QString ibq = writeImage(m_dir.path(), m_backup, {.kind = ImageKind::IsoBuster, .bad = {1, 30}});
    const QString url = QFileInfo(ibq).absoluteFilePath();
    for (const QString& given : {path("CD.ibp"), ibq}) {
        const ArchiveVolume volume = ArchiveImage::loadVolume(given);
        EXPECT_EQ(volume.url, url) << given.toStdString();
        EXPECT_EQ(volume.parts, QStringList{url});
        EXPECT_EQ(volume.data, sectors(m_backup));
        EXPECT_EQ(volume.bad, (Sectors{1, 30}));
        EXPECT_TRUE(volume.mapFound);
    }

    // A description that stops where its bitmap would begin: loaded without a map.
    const QString unmapped = writeImage(path("unmapped"), m_backup, {.kind = ImageKind::IsoBuster, .map = false});
    const ArchiveVolume volume = ArchiveImage::loadVolume(unmapped);
    EXPECT_FALSE(volume.mapFound);
    EXPECT_EQ(DiscImage::warning(volume.url, 0, volume.mapFound, 1),
              QStringLiteral("Mapa de setores do IsoBuster não encontrado: integridade não verificada."));
}

TEST_F(DiscImageTest, SectorImagesAndTheirMaps)
{
    // ISO: a .vsmap beside it is read too. VSIMG: given by itself or by its map.
    writeImage(m_dir.path(), m_backup, {.kind = ImageKind::Iso, .name = "a", .bad = {2}});
    writeImage(m_dir.path(), m_backup, {.kind = ImageKind::Iso, .name = "b"});
    writeImage(m_dir.path(), m_backup, {.kind = ImageKind::Vsimg, .name = "c", .bad = {0, 3}});
    writeImage(m_dir.path(), m_backup, {.kind = ImageKind::Vsimg, .name = "d", .map = false});
    const struct {
        const char* given;
        const char* url;
        Sectors bad;
        bool mapFound;
    } cases[] = {
        {"a.iso", "a.iso", {2}, true},        {"b.iso", "b.iso", {}, false},     {"c.vsimg", "c.vsimg", {0, 3}, true},
        {"c.vsmap", "c.vsimg", {0, 3}, true}, {"d.vsimg", "d.vsimg", {}, false},
    };
    for (const auto& c : cases) {
        const ArchiveVolume volume = ArchiveImage::loadVolume(path(c.given));
        EXPECT_EQ(volume.url, path(c.url)) << c.given;
        EXPECT_EQ(volume.data, sectors(m_backup)) << c.given;
        EXPECT_EQ(volume.bad, c.bad) << c.given;
        EXPECT_EQ(volume.mapFound, c.mapFound) << c.given;
    }
}

TEST_F(DiscImageTest, CueStandsForTheIsoAndIsNeverRead)
{
    writeImage(m_dir.path(), m_backup, {.kind = ImageKind::Iso});
    QDir(m_dir.path()).mkdir("CD.cue"); // a folder cannot be read as a file
    const ArchiveVolume volume = ArchiveImage::loadVolume(path("CD.cue"));
    EXPECT_EQ(volume.url, path("CD.iso"));
    EXPECT_EQ(volume.data, sectors(m_backup));
}

TEST_F(DiscImageTest, LeadingSectorsAreCutAndTheMapShifted)
{
    // The backup starts at sector 16 of a 1000-sector file; the map counts from
    // the file's start: 3 lies before the data, 100000 beyond it, 20 is data sector 4.
    const QByteArray backup = m_backup + QByteArray(984 * kSector - m_backup.size(), '\0');
    const QString iso = writeImage(m_dir.path(), backup, {.kind = ImageKind::Iso, .leadingSectors = 16});
    writeFile(path("CD.vsmap"), testkit::sectorMapJson(1000, {3, 20, 100000}));
    const ArchiveVolume volume = ArchiveImage::loadVolume(iso);
    EXPECT_EQ(volume.data, backup);
    EXPECT_EQ(volume.bad, (Sectors{4}));
    EXPECT_TRUE(volume.mapFound);
}

TEST_F(DiscImageTest, SignatureSearch)
{
    const QString missing = QStringLiteral("Assinatura Roland VS-1680 ausente.");
    const qsizetype lastInWindow = 8 * 1024 * 1024 - kSector;
    const struct {
        const char* what;
        QByteArray file;
        QString error;
    } cases[] = {
        // The first occurrence decides, even when a later one is aligned.
        {"misaligned first",
         QByteArray(1000, '\0') + ArchiveImage::signature().toByteArray() + QByteArray(2 * kSector - 1032, '\0')
             + sectors(m_backup),
         missing},
        {"last sector of 8 MiB", QByteArray(lastInWindow, '\0') + sectors(m_backup), QString()},
        {"after 8 MiB", QByteArray(lastInWindow + kSector, '\0') + sectors(m_backup), missing},
        {"none", QByteArray(4 * kSector, 'x'), missing},
    };
    for (const auto& c : cases) {
        writeFile(path("x.vsimg"), c.file);
        EXPECT_EQ(loadError(path("x.vsimg")), c.error) << c.what;
    }
}

TEST_F(DiscImageTest, IncompleteSectorImages)
{
    const QString incomplete = QStringLiteral("Imagem incompleta (o tamanho não é múltiplo de 2048 bytes).");
    for (const qsizetype size : {0, 2047, 4097}) {
        writeFile(path("x.iso"), sectors(m_backup).left(size));
        EXPECT_EQ(loadError(path("x.iso")), incomplete) << size;
    }
}

TEST_F(DiscImageTest, BrokenSectorMapsCountAsAbsent)
{
    writeImage(m_dir.path(), m_backup, {.kind = ImageKind::Vsimg});
    for (const QByteArray& map : {QByteArray("{\"bad\": [5, \"x\"]}"), QByteArray("{\"bad\": [5,"), QByteArray("[5]"),
                                  QByteArray("{\"bad\": 5}"), QByteArray("{\"bad\": [1.5]}"), QByteArray("{}")}) {
        writeFile(path("CD.vsmap"), map);
        const ArchiveVolume volume = ArchiveImage::loadVolume(path("CD.vsimg"));
        EXPECT_FALSE(volume.mapFound) << map.toStdString();
        EXPECT_TRUE(volume.bad.empty()) << map.toStdString();
        EXPECT_EQ(DiscImage::warning(volume.url, 0, volume.mapFound, 1),
                  QStringLiteral("CD lido pelo app sem mapa de setores utilizável: integridade não verificada."));
    }
    writeFile(path("CD.vsmap"), "{\"bad\": []}");
    EXPECT_TRUE(ArchiveImage::loadVolume(path("CD.vsimg")).mapFound);
}

TEST_F(DiscImageTest, SectorMapIsSortedWithoutRepeats)
{
    // A map not written by discreader: the damage lookup needs ascending order.
    writeImage(m_dir.path(), m_backup, {.kind = ImageKind::Vsimg, .bad = {9, 2, 9, 5, 2, 0}});
    EXPECT_EQ(ArchiveImage::loadVolume(path("CD.vsimg")).bad, (Sectors{0, 2, 5, 9}));
}

TEST_F(DiscImageTest, UpperCasePartnerFiles)
{
    // Lower-case partners come first; the given file's case is the fallback.
    const QByteArray data = sectors(m_backup);
    const QByteArray ibp = testkit::isoBusterDescription(static_cast<std::uint32_t>(data.size() / kSector), {3});
    writeFile(path("up/CD.IBP"), ibp);
    writeFile(path("up/CD.IBQ"), data);
    writeFile(path("mixed/CD.ibp"), ibp);
    writeFile(path("mixed/CD.IBQ"), data);
    writeFile(path("map/CD.VSIMG"), data);
    writeFile(path("map/CD.VSMAP"), testkit::sectorMapJson(8, {1}));
    writeFile(path("cue/CD.CUE"), "FILE");
    writeFile(path("cue/CD.ISO"), data);
    const struct {
        const char* given;
        const char* url;
        bool mapFound;
    } cases[] = {
        {"up/CD.IBP", "up/CD.IBQ", true},       {"up/CD.IBQ", "up/CD.IBQ", true},
        {"mixed/CD.IBQ", "mixed/CD.IBQ", true}, // its description under the lower-case name
        {"map/CD.VSIMG", "map/CD.VSIMG", true}, {"map/CD.VSMAP", "map/CD.VSIMG", true},
        {"cue/CD.CUE", "cue/CD.ISO", false},
    };
    for (const auto& c : cases) {
        const ArchiveVolume volume = ArchiveImage::loadVolume(path(c.given));
        EXPECT_EQ(volume.url, path(c.url)) << c.given;
        EXPECT_EQ(volume.mapFound, c.mapFound) << c.given;
        EXPECT_EQ(volume.data, data) << c.given;
    }
    // A lower-case extension never looks for an upper-case partner.
    writeFile(path("low/CD.ibp"), ibp);
    writeFile(path("low/CD.IBQ"), data);
    EXPECT_TRUE(loadError(path("low/CD.ibp")).startsWith(QStringLiteral("CD.ibq: ")));
}

TEST_F(DiscImageTest, IsoBusterRefusals)
{
    const QByteArray data = sectors(m_backup);
    const auto n = static_cast<std::uint32_t>(data.size() / kSector);
    const QString geometry = QStringLiteral("Geometria IBP/IBQ não suportada ou imagem incompleta.");
    QByteArray version3 = testkit::isoBusterDescription(n, {});
    version3[16] = 3;
    const struct {
        const char* what;
        QByteArray ibp;
        QByteArray ibq;
        QString error;
    } cases[] = {
        {"sector size 2352", testkit::isoBusterDescription(n, {}, 2352), data, geometry},
        {"ibq one sector short", testkit::isoBusterDescription(n, {}), data.chopped(kSector), geometry},
        {"ibq one byte long", testkit::isoBusterDescription(n, {}), data + '\0', geometry},
        {"no sectors", testkit::isoBusterDescription(0, {}), QByteArray(), geometry},
        {"version 3", version3, data, QStringLiteral("Somente o perfil IBP versão 2 observado é suportado.")},
        {"not an ibp", QByteArray(400, 'x'), data, QStringLiteral("IBP não reconhecido.")},
        {"ibq without signature", testkit::isoBusterDescription(n + 16, {}), QByteArray(16 * kSector, '\0') + data,
         QStringLiteral("Assinatura Roland VS-1680 ausente.")},
    };
    for (const auto& c : cases) {
        writeFile(path("CD.ibp"), c.ibp);
        writeFile(path("CD.ibq"), c.ibq);
        EXPECT_EQ(loadError(path("CD.ibp")), c.error) << c.what;
    }
}

TEST_F(DiscImageTest, UnreadableFilesAndOtherExtensions)
{
    EXPECT_EQ(loadError(path("CD.bin")), QStringLiteral("Selecione CD.ibp ou CD.ibq, mantendo o par na mesma pasta."));
    EXPECT_EQ(loadError(path("CD")), QStringLiteral("Selecione CD.ibp ou CD.ibq, mantendo o par na mesma pasta."));

    // The system's reason, naming the file that could not be read.
    const QString lone = writeImage(path("lone"), m_backup, {.kind = ImageKind::IsoBuster});
    QFile::remove(lone);
    EXPECT_TRUE(loadError(path("lone/CD.ibp")).startsWith(QStringLiteral("CD.ibq: ")))
        << loadError(path("lone/CD.ibp")).toStdString();
    QFile::remove(path("lone/CD.ibp"));
    EXPECT_TRUE(loadError(lone).startsWith(QStringLiteral("CD.ibp: ")));
    EXPECT_TRUE(loadError(path("none.cue")).startsWith(QStringLiteral("none.iso: ")));
    QDir(m_dir.path()).mkdir("folder.iso");
    EXPECT_TRUE(loadError(path("folder.iso")).startsWith(QStringLiteral("folder.iso: ")));
}

TEST_F(DiscImageTest, ImageIsHeldInMemoryNotMapped)
{
    // A file on removable media may shrink or vanish after loading: the volume
    // keeps its bytes (a mapping would fault on access).
    const QString vsimg = writeImage(m_dir.path(), m_backup, {.kind = ImageKind::Vsimg});
    const ArchiveVolume volume = ArchiveImage::loadVolume(vsimg);
    QFile(vsimg).resize(0);
    QFile::remove(vsimg);
    EXPECT_EQ(volume.data, sectors(m_backup));
}

TEST_F(DiscImageTest, OpenedImage)
{
    const QByteArray backup = BackupBuilder()
                                  .record("SONG", testkit::SongRecord{"DEMO"}.bytes())
                                  .record("EVENTLST", testkit::EventListRecord{}.bytes())
                                  .bytes();
    const QString vsimg = writeImage(path("Disco1"), backup, {.kind = ImageKind::Vsimg, .bad = {1}});
    const ImageRef image = ArchiveImage::open(vsimg);
    EXPECT_EQ(image->url(), vsimg);
    EXPECT_EQ(image->volumes(), QStringList{vsimg});
    EXPECT_EQ(image->badSectors(), (Sectors{1}));
    EXPECT_EQ(image->folderLabel(), QStringLiteral("Disco1"));
    EXPECT_EQ(
        image->warning(),
        QStringLiteral("CD lido pelo app: 1 setor(es) ilegível(is) — trechos afetados são silenciados e listados."));
    ASSERT_EQ(image->projects().size(), 1u);
    EXPECT_EQ(image->projects()[0].name, QStringLiteral("DEMO"));

    // The digest covers the bytes from the signature on: the same backup behind
    // an ISO's leading sectors is the same image.
    const QString iso = writeImage(path("iso"), backup, {.kind = ImageKind::Iso, .leadingSectors = 16});
    EXPECT_EQ(ArchiveImage::open(iso)->digest(), image->digest());
}

// A song with one take of `takeBytes`; a large one spans several read chunks
// (8 MiB), which the two readers finish in either order, and runs past the
// signature search window.
QByteArray songBackup(qsizetype takeBytes)
{
    QByteArray take(takeBytes, Qt::Uninitialized);
    for (qsizetype i = 0; i < take.size(); ++i)
        take[i] = static_cast<char>(i * 13 + i / 4099);
    return BackupBuilder()
        .record("SONG", testkit::SongRecord{"DIGEST"}.bytes())
        .record("EVENTLST", testkit::EventListRecord{}.bytes())
        .record("TAKE0001", take)
        .bytes();
}

QString sha256Hex(QByteArrayView bytes)
{
    return QString::fromLatin1(QCryptographicHash::hash(bytes, QCryptographicHash::Sha256).toHex());
}

TEST_F(DiscImageTest, DigestIsTheHashOfTheBytesFromTheSignatureOn)
{
    // Hashed while read: the digest must be the one of exactly the volume's
    // bytes, whatever came before the signature. Small backups come from the
    // heap, large ones from a mapping; both are viewed, not copied.
    const QByteArray small = songBackup(40000);
    const QByteArray large = songBackup(17 * 1024 * 1024 + 5000);
    const struct {
        const char* what;
        const QByteArray& backup;
        ImageFile file;
    } cases[] = {
        {"small iso", small, {.kind = ImageKind::Iso}},
        {"small iso after 16 sectors", small, {.kind = ImageKind::Iso, .leadingSectors = 16}},
        {"small ibq", small, {.kind = ImageKind::IsoBuster, .bad = {1}}},
        {"large iso", large, {.kind = ImageKind::Iso}},
        {"large iso after 16 sectors", large, {.kind = ImageKind::Iso, .leadingSectors = 16}},
        {"large iso after 3 sectors", large, {.kind = ImageKind::Iso, .leadingSectors = 3}},
        {"large vsimg with map after 16 sectors",
         large,
         {.kind = ImageKind::Vsimg, .bad = {20, 4000}, .leadingSectors = 16}},
        {"large ibq", large, {.kind = ImageKind::IsoBuster, .bad = {2, 4100}}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        QTemporaryDir dir;
        const QString file = writeImage(dir.path(), c.backup, c.file);
        const ArchiveVolume volume = ArchiveImage::loadVolume(file);
        EXPECT_EQ(volume.data, sectors(c.backup));
        ASSERT_TRUE(volume.storage);
        EXPECT_EQ(volume.data.constData(), volume.storage->data() + c.file.leadingSectors * kSector);
        EXPECT_TRUE(volume.dataDigest().has_value());

        const ArchiveImage image(volume);
        EXPECT_EQ(image.data().constData(), volume.data.constData());
        EXPECT_EQ(image.digest(), sha256Hex(sectors(c.backup)));
        ASSERT_EQ(image.projects().size(), 1u);
        EXPECT_EQ(image.projects()[0].id, sha256Hex(sectors(c.backup)) + QStringLiteral("-0"));
    }
}

TEST_F(DiscImageTest, BytesReplacedAfterLoadingAreHashedAgain)
{
    // The digest computed while reading belongs to the view it was computed
    // for; a volume whose bytes were swapped afterwards is hashed afresh.
    const QByteArray backup = songBackup(5 * 1024 * 1024);
    const QString iso = writeImage(m_dir.path(), backup, {.kind = ImageKind::Iso, .leadingSectors = 16});
    const struct {
        const char* what;
        std::function<void(ArchiveVolume&)> change;
    } cases[] = {
        {"a changed copy",
         [](ArchiveVolume& v) {
             QByteArray copy(v.data.constData(), v.data.size());
             copy[40000] = static_cast<char>(copy[40000] ^ 1);
             v.data = copy;
         }},
        {"a shorter view of the same memory",
         [](ArchiveVolume& v) { v.data = QByteArray::fromRawData(v.data.constData(), v.data.size() - kSector); }},
        {"another storage", [](ArchiveVolume& v) { v.storage = LargeBuffer::allocate(v.storage->size()); }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        ArchiveVolume volume = ArchiveImage::loadVolume(iso);
        const LargeBufferRef read = volume.storage; // keeps every view above valid
        c.change(volume);
        EXPECT_FALSE(volume.dataDigest().has_value());
        const QString expected = sha256Hex(volume.data);
        EXPECT_EQ(ArchiveImage(volume).digest(), expected);
    }
}

TEST_F(DiscImageTest, ImageKeepsTheMemoryReadUntilItGoes)
{
    const QString iso = writeImage(m_dir.path(), songBackup(5 * 1024 * 1024), {.kind = ImageKind::Iso});
    std::weak_ptr<LargeBuffer> memory;
    ImageRef image;
    {
        ArchiveVolume volume = ArchiveImage::loadVolume(iso);
        memory = volume.storage;
        image = std::make_shared<const ArchiveImage>(std::move(volume));
    }
    ASSERT_FALSE(memory.expired());
    EXPECT_EQ(image->data().constData(), memory.lock()->data());
    EXPECT_EQ(image->digest(), sha256Hex(image->data()));
    image.reset();
    EXPECT_TRUE(memory.expired());
}

TEST(DiscImageTexts, FolderLabel)
{
    EXPECT_EQ(DiscImage::folderLabel("/media/Disco1/CD.ibq", 1), QStringLiteral("Disco1"));
    EXPECT_EQ(DiscImage::folderLabel("/media/Disco1/CD.ibq", 2), QStringLiteral("Disco1 (+1 disco(s))"));
    EXPECT_EQ(DiscImage::folderLabel("/media/Disco1/CD.ibq", 3), QStringLiteral("Disco1 (+2 disco(s))"));
    EXPECT_EQ(DiscImage::folderLabel("/CD.iso", 1), QStringLiteral("/"));
}

TEST(DiscImageTexts, Warning)
{
    const struct {
        const char* url;
        std::int64_t bad;
        bool mapFound;
        qsizetype volumes;
        const char* text;
    } cases[] = {
        {"/x/CD.iso", 0, false, 1, "Imagem ISO: sem mapa de setores, a integridade do CD não foi verificada."},
        {"/x/CD.ISO", 3, true, 2, "Imagem ISO: sem mapa de setores, a integridade do CD não foi verificada."},
        {"/x/CD.vsimg", 2, true, 1,
         "CD lido pelo app: 2 setor(es) ilegível(is) — trechos afetados são silenciados e listados."},
        {"/x/CD.vsimg", 0, false, 1, "CD lido pelo app sem mapa de setores utilizável: integridade não verificada."},
        {"/x/CD.vsimg", 0, false, 2, "CD lido pelo app sem mapa de setores utilizável: integridade não verificada."},
        {"/x/CD.vsimg", 0, true, 3, "CD lido pelo app: nenhum setor com erro."},
        {"/x/CD.ibq", 1234, true, 1,
         "Mapa de setores do IsoBuster: 1234 setor(es) com erro — trechos afetados são silenciados e listados."},
        {"/x/CD.ibq", 0, true, 1, "Mapa de setores do IsoBuster: nenhum setor com erro."},
        {"/x/CD.ibq", 0, false, 1, "Mapa de setores do IsoBuster não encontrado: integridade não verificada."},
        {"/x/CD.ibq", 0, true, 3, "Backup juntado de 3 CDs. Mapa de setores do IsoBuster: nenhum setor com erro."},
        {"/x/CD.IBQ", 7, true, 2,
         "Backup juntado de 2 CDs. Mapa de setores do IsoBuster: 7 setor(es) com erro — trechos afetados são "
         "silenciados e listados."},
        {"/x/CD.ibq", 0, false, 2,
         "Backup juntado de 2 CDs. Mapa de setores do IsoBuster não encontrado: integridade não verificada."},
    };
    for (const auto& c : cases)
        EXPECT_EQ(DiscImage::warning(c.url, c.bad, c.mapFound, c.volumes), QString::fromUtf8(c.text))
            << c.url << ' ' << c.bad << ' ' << c.volumes;
}

} // namespace
} // namespace tapegrove

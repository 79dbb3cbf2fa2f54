#pragma once

#include "testing/file_fixtures.h" // writeFile

#include <QByteArray>
#include <QString>
#include <QStringList>

#include <cstdint>
#include <vector>

namespace tapegrove::testkit {

// Disc image files on disk, built from backup bytes (see BackupBuilder), so a
// test loads synthetic images through the real loader:
//
//   QTemporaryDir dir;
//   const QByteArray backup = BackupBuilder().record("SONG", song).bytes();
//   const QString iso = writeImage(dir.path(), backup, {.kind = ImageKind::Iso, .leadingSectors = 16});
//   const ArchiveVolume volume = ArchiveImage::loadVolume(iso);

enum class ImageKind {
    Iso,       // CD.iso, with a CD.vsmap beside it only when `map` is set
    Vsimg,     // CD.vsimg and its CD.vsmap
    IsoBuster, // CD.ibq and its description CD.ibp with the bad-sector bitmap
};

struct ImageFile {
    ImageKind kind = ImageKind::IsoBuster;
    QString name = QStringLiteral("CD"); // base name of the files
    std::vector<std::int64_t> bad{};     // unreadable sectors, counted in the data file
    bool map = true;                     // write the sector map (.vsmap or the .ibp's bitmap)
    std::int64_t leadingSectors = 0;     // ISO/VSIMG: zero sectors before the backup
};

// Writes `backup`, preceded by `leadingSectors` zero sectors and padded with
// zeros to whole 2048-byte sectors, as the files `file` describes into
// `folder` (created if needed). Returns the path of the image data file (.iso,
// .vsimg or .ibq). An ISO gets a .vsmap only when `bad` is not empty, as an ISO
// normally has no map. Throws std::runtime_error on I/O errors.
QString writeImage(const QString& folder, const QByteArray& backup, const ImageFile& file = {});

// The bytes of an IsoBuster description (.ibp) of an .ibq of `sectors`
// sectors, profile version 2: magic, version, the geometry block XOR-ed with
// 0x14 (n at 12, the sector size at 72) and the bitmap at 419 with the `bad`
// sectors set. Tests change single bytes of it for broken descriptions.
QByteArray isoBusterDescription(std::uint32_t sectors, const std::vector<std::int64_t>& bad,
                                std::uint32_t sectorSize = 2048);

// The JSON of a .vsmap as discreader writes it, listing `bad` in the given order.
QByteArray sectorMapJson(std::int64_t sectors, const std::vector<std::int64_t>& bad);

// The discs of a multi-CD backup, split as the recorder writes them: each disc
// holds whole 32768-byte pages, at most `pagesPerDisc`, and every disc ends
// with 150 sectors of zeros. A record whose contents do not fit continues on
// the next disc, which then starts with a copy of that record's header block.
// Every disc's first header block carries the disc fields (`backupId`, its
// index, the disc count). `backup` must be made of whole records (BackupBuilder
// output); its last page is padded with zeros. `pagesPerDisc` must leave room
// for a header block and one page of contents (at least 2).
std::vector<QByteArray> splitAcrossDiscs(const QByteArray& backup, std::int64_t pagesPerDisc,
                                         std::uint32_t backupId = 0x1680cafe);

// Writes the discs as images of `kind` into folder/Disco1, folder/Disco2, ...
// (one image named CD each, as a user keeps them); `bad[i]`, when given, is
// disc i's bad-sector list. Returns the data file paths in disc order.
QStringList writeDiscSet(const QString& folder, const std::vector<QByteArray>& discs,
                         ImageKind kind = ImageKind::IsoBuster, const std::vector<std::vector<std::int64_t>>& bad = {});

} // namespace tapegrove::testkit

#pragma once

#include <QByteArray>
#include <QString>
#include <QStringList>

#include <cstdint>

namespace tapegrove {

// The pieces of disc image loading (ArchiveImage::loadVolume) that stand on
// their own: reading files, finding partner files, and the texts shown for an
// opened image.
namespace DiscImage {

// The whole file, read into memory. Images may sit on removable media, where a
// mapped file that shrinks or vanishes would kill the process; a read only
// comes up short. At most the size the file had when opened is read, so a
// growing file cannot make the read endless. Only regular files are read (see
// RegularFile): a FIFO, socket or device is refused without blocking. Fails
// with ArchiveError carrying "<file name>: <the system's reason>".
QByteArray readFile(const QString& path);

// The file beside `path` with its last extension replaced by `lowerExtension`
// ("ibq", "vsmap", ...). When that file is missing and the given extension is
// written in upper case, the upper-case partner is used if it exists (CD.IBQ for
// CD.IBP: backups copied from a CD often come in upper case). Otherwise the
// lower-case name is returned, missing or not.
QString partnerPath(const QString& path, const QString& lowerExtension);

// The name of the folder holding `url`, followed by " (+N disco(s))" when the
// image is made of more than one file.
QString folderLabel(const QString& url, qsizetype volumeCount);

// The integrity note of an image, chosen by the extension of its `url` (for a
// joined backup, the first disc's). An image read by the app whose map is
// missing or unusable says that its integrity was not verified: without the
// map nothing tells a zeroed sector from a sound one.
QString warning(const QString& url, std::int64_t badSectorCount, bool sectorMapFound, qsizetype volumeCount);

} // namespace DiscImage

} // namespace tapegrove

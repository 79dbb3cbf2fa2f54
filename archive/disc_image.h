#pragma once

#include "base/large_buffer.h"
#include "base/sha256.h"

#include <QByteArray>
#include <QString>
#include <QStringList>

#include <cstdint>

namespace tapegrove {

// The pieces of disc image loading (ArchiveImage::loadVolume) that stand on
// their own: reading files, finding partner files, and the texts shown for an
// opened image.
namespace DiscImage {

// An image data file as read into memory (see readImage).
struct ImageBytes {
    LargeBufferRef storage; // holds everything read
    qsizetype length = 0;   // bytes read
    qsizetype start = 0;    // where the backup begins: the bytes before it are left out
    Sha256Digest digest{};  // SHA-256 of the bytes [start, length)

    // The bytes [start, length), as a view of storage.
    QByteArray bytes() const
    {
        return storage->bytes(static_cast<std::size_t>(start), static_cast<std::size_t>(length - start));
    }
};

// The whole file, read into memory of its own (LargeBuffer) in large chunks by
// two threads, each chunk hashed on a third as soon as the run before it is
// in, so reading costs about as long as hashing alone. Images may sit on removable
// media, where a mapped file that shrinks or vanishes would kill the process; a
// read only comes up short. At most the size the file had when opened is read,
// so a growing file cannot make the read endless. Only regular files are read
// (see RegularFile): a FIFO, socket or device is refused without blocking. Fails
// with ArchiveError carrying "<file name>: <the system's reason>".
//
// With `findStart`, the backup may follow other data (an ISO file system): it
// begins at the first signature wholly within the first 8 MiB read when that
// lies on a 2048-byte boundary, else at 0 (where a later check refuses it).
// Without, it begins at 0. Only the bytes from there on are hashed.
ImageBytes readImage(const QString& path, bool findStart);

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

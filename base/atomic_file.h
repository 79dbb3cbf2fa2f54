#pragma once

#include <QByteArrayView>
#include <QString>

namespace tapegrove {

// Replaces the file at `path` with `bytes` so that a reader sees either the
// old file or the whole new one, also after a crash or power loss: the bytes
// go to a hidden temporary in the same folder, are flushed to the disk and
// then renamed over the target. A file that did not exist is created.
//
// Failures throw ArchiveError with the path and the system's reason; the old
// file is then left as it was and the temporary is removed.
//
// Unflushed skips the flushes: readers still see the old file or the whole
// new one, but after a power loss the target may be empty or cut short. Only
// for files that check themselves when read and are made again when they do
// not pass (caches).
enum class Durability { Flushed, Unflushed };
void writeAtomically(const QString& path, QByteArrayView bytes, Durability durability = Durability::Flushed);

} // namespace tapegrove

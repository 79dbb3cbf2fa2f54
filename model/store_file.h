#pragma once

#include <QJsonDocument>
#include <QJsonObject>
#include <QLoggingCategory>
#include <QString>

#include "base/errors.h"

#include <cstdint>
#include <optional>

namespace tapegrove {

Q_DECLARE_LOGGING_CATEGORY(lcStores)

// The per-user files of the group and name stores: one JSON object each,
// read whole and replaced whole.
namespace StoreFile {
// Stores and sessions hold names and groups: a few megabytes for thousands
// of songs. A larger file is damaged, not read whole into memory.
constexpr std::int64_t kSizeLimit = 64 * 1024 * 1024;

// The file's object; absent when there is no file. Throws ArchiveError when
// the file exists but cannot be read, is not a regular file (a FIFO would
// block the reader), is larger than kSizeLimit or is not a JSON object.
std::optional<QJsonObject> read(const QString& path);
// The same for a file that must exist: a missing one throws too.
QJsonObject readExisting(const QString& path);

// Renames a file that could not be read or decoded to a free name beside
// it, so that the next write does not erase the entries it holds. False
// (and logged) when that fails.
bool setAside(const QString& path);

// Replaces the file atomically; a failure is logged and leaves the old file.
bool write(const QString& path, const QJsonObject& object, QJsonDocument::JsonFormat format);

// Read-modify-write of a whole store: `readChecked(path)` gives the map or
// throws ArchiveError, `change` edits it, `encode` turns it into the
// object written. A damaged file is moved aside first, so the other songs'
// entries it may still hold are not erased; when that fails nothing is
// written.
template <typename ReadChecked, typename Change, typename Encode>
void update(const QString& path, ReadChecked readChecked, Change change, Encode encode,
            QJsonDocument::JsonFormat format)
{
    decltype(readChecked(path)) entries{};
    try {
        entries = readChecked(path);
    } catch (const ArchiveError&) {
        if (!setAside(path))
            return;
    }
    change(entries);
    write(path, encode(entries), format);
}

} // namespace StoreFile

} // namespace tapegrove

#pragma once

#include <QJsonObject>
#include <QString>

#include <cstdint>

namespace tapegrove {

// One record of the backup as the record directory lists it. Byte offsets
// count from the first byte of the image data (the signature).
struct ArchiveRecord {
    QString name;             // at most 8 ASCII characters, trimmed
    std::int64_t header = 0;  // offset of the 32768-byte header block
    std::int64_t payload = 0; // header + 32768
    std::int64_t size = 0;    // contents in bytes (0 to 4294967295)

    friend bool operator==(const ArchiveRecord&, const ArchiveRecord&) = default;
};

QJsonObject toJson(const ArchiveRecord& record);
// Strict reader: missing keys or wrong types throw ArchiveError.
ArchiveRecord archiveRecordFromJson(const QJsonObject& object);

} // namespace tapegrove

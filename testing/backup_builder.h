#pragma once

#include <QByteArray>
#include <QString>

#include <cstdint>
#include <optional>

namespace tapegrove::testkit {

// The 32768-byte header block of one record: signature, the directory entry at
// 9268 (name, "VR6", its copy at 18, the size at 46).
QByteArray headerBlock(const QString& name, std::uint32_t size);

// Builds synthetic backup bytes in a few lines:
//   QByteArray image = BackupBuilder().record("SONG", songBytes).record("TAKE0001", take).bytes();
// Each record starts on the next 32768-byte boundary (the gap is zero-filled);
// the image ends right after the last thing added.
class BackupBuilder {
public:
    // Writes the disc fields (backup identity, disc index, disc count) into the
    // first header block once it exists.
    BackupBuilder& disc(std::uint32_t backupId, std::uint16_t index, std::uint16_t total);
    // A header block and its contents. `statedSize` overrides the size written in
    // the entry (to describe a record the image cuts short).
    BackupBuilder& record(const QString& name, const QByteArray& contents,
                          std::optional<std::uint32_t> statedSize = std::nullopt);
    // Bytes appended as they are, at the current end.
    BackupBuilder& raw(const QByteArray& bytes);
    // Zero bytes up to the next multiple of `boundary`.
    BackupBuilder& pad(std::int64_t boundary);

    QByteArray bytes() const;
    std::int64_t size() const { return m_bytes.size(); }

private:
    QByteArray m_bytes;
    std::optional<QByteArray> m_discFields;
};

} // namespace tapegrove::testkit

#pragma once

#include <QByteArrayView>
#include <QString>

namespace tapegrove {

// A file that appears under its final name only when it is complete, and never
// in place of an existing one. It is written to a hidden "." + UUID + ".partial"
// in the target folder (same file system, so the final move is atomic) and then
// moved with renameat2(RENAME_NOREPLACE), or link + unlink where the file system
// lacks that flag. The temporary is removed on every way out that does not commit.
//
// File-system failures throw ArchiveError with the path and the system's reason.
class ExclusiveFile {
public:
    explicit ExclusiveFile(const QString& folder);
    ~ExclusiveFile();
    ExclusiveFile(const ExclusiveFile&) = delete;
    ExclusiveFile& operator=(const ExclusiveFile&) = delete;

    void write(QByteArrayView bytes);

    // Closes the temporary and moves it to `target`. Throws ArchiveError with
    // `existsMessage` when `target` already exists (the temporary is then removed).
    void commit(const QString& target, const QString& existsMessage);

    const QString& temporaryPath() const { return m_temporary; }

private:
    void discard() noexcept;

    QString m_temporary;
    int m_fd = -1;
    qint64 m_written = 0;
    qint64 m_sent = 0; // bytes handed on to the disk
    bool m_committed = false;
};

// Writes `bytes` to a new file at `path`; fails with `existsMessage` if
// anything (a symbolic link included) is already there.
void writeNewFile(const QString& path, QByteArrayView bytes, const QString& existsMessage);

// Moves `from` to `to` unless something (a dangling symbolic link included) is
// at `to` already: renameat2(RENAME_NOREPLACE), or link + unlink where the file
// system lacks that flag. Returns 0, or the errno of the failure (EEXIST when
// `to` is taken).
int moveNoReplace(const QString& from, const QString& to);

// True when something (a dangling symbolic link included) exists at `path`.
bool pathExists(const QString& path);

} // namespace tapegrove

#pragma once

// File steps the AAF writer shares: hidden temporary folders beside a target,
// moves that never replace, and plain descriptors closed on every way out.

#include <QByteArrayView>
#include <QString>

namespace tapegrove::AAFFiles {

// Throws ArchiveError "<what><path>: <reason>.".
[[noreturn]] void fail(const char* what, const QString& path, int error);

// A hidden folder ".aaf-<UUID>" inside `folder`, removed with what it holds
// when the object goes.
class TemporaryFolder {
public:
    explicit TemporaryFolder(const QString& folder);
    ~TemporaryFolder();
    TemporaryFolder(const TemporaryFolder&) = delete;
    TemporaryFolder& operator=(const TemporaryFolder&) = delete;
    QString filePath(const QString& name) const;

private:
    QString m_path;
};

// A file created new (never following or replacing anything), written in
// order; closed by the destructor when `close` was not reached.
class NewFile {
public:
    explicit NewFile(const QString& path);
    ~NewFile();
    NewFile(const NewFile&) = delete;
    NewFile& operator=(const NewFile&) = delete;
    void write(QByteArrayView bytes);
    // Appends the whole file at `source` (in the kernel where it can).
    void copyFrom(const QString& source);
    // Flushes to disk and closes; a failure is thrown.
    void close();
    const QString& path() const { return m_path; }

private:
    QString m_path;
    int m_fd = -1;
};

// Moves `from` to `to` unless something is at `to` already. Returns false when
// `to` is taken; throws ArchiveError on other failures.
bool moveNoReplace(const QString& from, const QString& to);

// Removes a file; errors are ignored.
void removeQuietly(const QString& path);

} // namespace tapegrove::AAFFiles

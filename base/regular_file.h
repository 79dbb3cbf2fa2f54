#pragma once

#include <QByteArray>
#include <QString>

#include <cstdint>

namespace tapegrove {

// A file opened for reading only when it is a regular file. The open never
// blocks: a FIFO named like a partner file would otherwise hang the reader until
// some writer appeared, and a device could hand out endless bytes. Errors are
// ArchiveError "<file name>: <reason>".
class RegularFile {
public:
    explicit RegularFile(const QString& path);
    ~RegularFile();
    RegularFile(const RegularFile&) = delete;
    RegularFile& operator=(const RegularFile&) = delete;

    // A blocking, close-on-exec descriptor, valid while this object lives.
    int descriptor() const { return m_fd; }
    // The size the file had when it was opened.
    std::int64_t size() const { return m_size; }

    // The file's first min(size(), limit) bytes; fewer when the file shrank
    // meanwhile. Never reads more than that, however the file grows. A read
    // error anywhere is an ArchiveError with the system's reason.
    QByteArray readPrefix(std::int64_t limit) const;
    // The whole file, refused with "<file name>: arquivo grande demais (N bytes)."
    // when it is larger than `limit` bytes, before anything is allocated.
    QByteArray readAll(std::int64_t limit) const;

    // Reads `size` bytes at `offset` of descriptor `fd` into `into`, again
    // after interruptions. Returns the bytes read, fewer only at the end of
    // the file, or -1 with errno set on an error, even one after some bytes
    // came in (what is in `into` then is not to be used). Allocates nothing.
    static std::int64_t readAt(int fd, void* into, std::int64_t size, std::int64_t offset);

    // The "<file name>: <reason>" error for a failure on `path`.
    static QString failure(const QString& path, const QString& reason);

private:
    QString m_path;
    int m_fd = -1;
    std::int64_t m_size = 0;
};

} // namespace tapegrove

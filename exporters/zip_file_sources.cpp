#include "exporters/zip_file_sources.h"

#include <QFile>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <cerrno>
#include <cstring>
#include <vector>

namespace tapegrove {

namespace {

constexpr std::size_t kBlock = 1 << 20;

struct Input {
    QByteArray path;
    zip_uint64_t size = 0;
    time_t modified = 0;
    int fd = -1;
    std::vector<char>* buffer = nullptr; // shared: libzip reads one entry at a time
    const std::function<bool()>* cancelled = nullptr;
    std::size_t at = 0;                  // next unread byte of buffer
    std::size_t held = 0;                // bytes in buffer
    zip_error_t error;
};

zip_int64_t inputCallback(void* state, void* data, zip_uint64_t length, zip_source_cmd_t command)
{
    auto* in = static_cast<Input*>(state);
    switch (command) {
        case ZIP_SOURCE_OPEN:
            in->fd = ::open(in->path.constData(), O_RDONLY | O_CLOEXEC);
            if (in->fd < 0) {
                zip_error_set(&in->error, ZIP_ER_OPEN, errno);
                return -1;
            }
            if (in->buffer->size() < kBlock)
                in->buffer->resize(kBlock);
            in->at = in->held = 0;
            return 0;
        case ZIP_SOURCE_READ: {
            auto* out = static_cast<char*>(data);
            zip_uint64_t given = 0;
            while (given < length) {
                if (in->at == in->held) {
                    if (in->cancelled && *in->cancelled && (*in->cancelled)()) {
                        zip_error_set(&in->error, ZIP_ER_CANCELLED, 0);
                        return -1;
                    }
                    const ssize_t got = ::read(in->fd, in->buffer->data(), kBlock);
                    if (got < 0 && errno == EINTR)
                        continue;
                    if (got < 0) {
                        zip_error_set(&in->error, ZIP_ER_READ, errno);
                        return -1;
                    }
                    if (got == 0)
                        break;
                    in->at = 0;
                    in->held = static_cast<std::size_t>(got);
                }
                const std::size_t take = std::min<std::size_t>(in->held - in->at, length - given);
                std::memcpy(out + given, in->buffer->data() + in->at, take);
                in->at += take;
                given += take;
            }
            return static_cast<zip_int64_t>(given);
        }
        case ZIP_SOURCE_CLOSE:
            if (in->fd >= 0)
                ::close(in->fd);
            in->fd = -1;
            return 0;
        case ZIP_SOURCE_STAT: {
            auto* st = ZIP_SOURCE_GET_ARGS(zip_stat_t, data, length, &in->error);
            if (!st)
                return -1;
            zip_stat_init(st);
            st->size = in->size;
            st->mtime = in->modified;
            st->valid = ZIP_STAT_SIZE | ZIP_STAT_MTIME;
            return sizeof(zip_stat_t);
        }
        case ZIP_SOURCE_ERROR:
            return zip_error_to_data(&in->error, data, length);
        case ZIP_SOURCE_FREE:
            if (in->fd >= 0)
                ::close(in->fd);
            zip_error_fini(&in->error);
            delete in;
            return 0;
        case ZIP_SOURCE_SUPPORTS:
            return ZIP_SOURCE_SUPPORTS_READABLE;
        default:
            zip_error_set(&in->error, ZIP_ER_OPNOTSUPP, 0);
            return -1;
    }
}

struct Output {
    QByteArray path;
    int fd = -1;
    std::vector<char> buffer;
    zip_uint64_t bufferStart = 0; // file offset of buffer[0]
    zip_uint64_t position = 0;    // where the next write goes
    zip_uint64_t end = 0;         // the file's length so far
    zip_error_t error;

    bool flush()
    {
        std::size_t done = 0;
        while (done < buffer.size()) {
            const ssize_t wrote =
                ::pwrite(fd, buffer.data() + done, buffer.size() - done, static_cast<off_t>(bufferStart + done));
            if (wrote < 0 && errno == EINTR)
                continue;
            if (wrote <= 0) {
                zip_error_set(&error, ZIP_ER_WRITE, wrote < 0 ? errno : EIO);
                return false;
            }
            done += static_cast<std::size_t>(wrote);
        }
        buffer.clear();
        bufferStart = position;
        return true;
    }

    void discard()
    {
        if (fd >= 0) {
            ::close(fd);
            fd = -1;
            ::unlink(path.constData());
        }
    }
};

zip_int64_t outputCallback(void* state, void* data, zip_uint64_t length, zip_source_cmd_t command)
{
    auto* out = static_cast<Output*>(state);
    switch (command) {
        case ZIP_SOURCE_STAT:
            // A new archive: nothing to read from.
            zip_error_set(&out->error, ZIP_ER_READ, ENOENT);
            return -1;
        case ZIP_SOURCE_BEGIN_WRITE:
            out->fd = ::open(out->path.constData(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0644);
            if (out->fd < 0) {
                zip_error_set(&out->error, ZIP_ER_OPEN, errno);
                return -1;
            }
            out->buffer.reserve(kBlock);
            out->bufferStart = out->position = out->end = 0;
            return 0;
        case ZIP_SOURCE_WRITE: {
            if (out->position != out->bufferStart + out->buffer.size() && !out->flush())
                return -1;
            const auto* bytes = static_cast<const char*>(data);
            out->buffer.insert(out->buffer.end(), bytes, bytes + length);
            out->position += length;
            out->end = std::max(out->end, out->position);
            if (out->buffer.size() >= kBlock && !out->flush())
                return -1;
            return static_cast<zip_int64_t>(length);
        }
        case ZIP_SOURCE_SEEK_WRITE: {
            auto* args = ZIP_SOURCE_GET_ARGS(zip_source_args_seek_t, data, length, &out->error);
            if (!args)
                return -1;
            zip_int64_t base = 0;
            if (args->whence == SEEK_CUR)
                base = static_cast<zip_int64_t>(out->position);
            else if (args->whence == SEEK_END)
                base = static_cast<zip_int64_t>(out->end);
            const zip_int64_t target = base + args->offset;
            if (target < 0) {
                zip_error_set(&out->error, ZIP_ER_INVAL, 0);
                return -1;
            }
            if (!out->flush())
                return -1;
            out->position = out->bufferStart = static_cast<zip_uint64_t>(target);
            return 0;
        }
        case ZIP_SOURCE_TELL_WRITE:
            return static_cast<zip_int64_t>(out->position);
        case ZIP_SOURCE_COMMIT_WRITE: {
            if (!out->flush())
                return -1;
            const int fd = out->fd;
            out->fd = -1;
            // No fsync: like a plain copy, the archive reaches the disk with the
            // page cache; it is renamed into place only once complete.
            if (::close(fd) != 0) {
                zip_error_set(&out->error, ZIP_ER_WRITE, errno);
                ::unlink(out->path.constData());
                return -1;
            }
            return 0;
        }
        case ZIP_SOURCE_ROLLBACK_WRITE:
            out->discard();
            return 0;
        case ZIP_SOURCE_REMOVE:
            out->discard();
            ::unlink(out->path.constData());
            return 0;
        case ZIP_SOURCE_ERROR:
            return zip_error_to_data(&out->error, data, length);
        case ZIP_SOURCE_FREE:
            out->discard();
            zip_error_fini(&out->error);
            delete out;
            return 0;
        case ZIP_SOURCE_SUPPORTS:
            return ZIP_SOURCE_SUPPORTS_WRITABLE;
        default:
            zip_error_set(&out->error, ZIP_ER_OPNOTSUPP, 0);
            return -1;
    }
}

} // namespace

zip_source_t* ZipFileSources::input(zip_t* archive, const QString& path, std::vector<char>& buffer,
                                    const std::function<bool()>* cancelled)
{
    auto* in = new Input;
    in->buffer = &buffer;
    in->cancelled = cancelled;
    in->path = QFile::encodeName(path);
    zip_error_init(&in->error);
    struct stat info;
    if (::stat(in->path.constData(), &info) != 0 || !S_ISREG(info.st_mode)) {
        delete in;
        return nullptr;
    }
    in->size = static_cast<zip_uint64_t>(info.st_size);
    in->modified = info.st_mtime;
    zip_source_t* source = zip_source_function(archive, inputCallback, in);
    if (!source) {
        zip_error_fini(&in->error);
        delete in;
    }
    return source;
}

zip_source_t* ZipFileSources::output(const QString& path, zip_error_t* error)
{
    auto* out = new Output;
    out->path = QFile::encodeName(path);
    zip_error_init(&out->error);
    zip_source_t* source = zip_source_function_create(outputCallback, out, error);
    if (!source) {
        zip_error_fini(&out->error);
        delete out;
    }
    return source;
}

} // namespace tapegrove

#include "discreader/disc_copy.h"

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>

#include <unistd.h>

namespace tapegrove {

namespace {

constexpr std::size_t kBufferAlignment = 4096;
constexpr std::size_t kBufferSize = kChunkSectors * kSectorSize;

struct FreeDelete {
    void operator()(void* p) const { std::free(p); }
};
using AlignedBuffer = std::unique_ptr<std::byte, FreeDelete>;

// Writes all of size bytes at offset; 0 or the error number.
int writeFully(int fd, const std::byte* data, std::int64_t size, std::int64_t offset)
{
    std::int64_t done = 0;
    while (done < size) {
        const ssize_t written =
            ::pwrite(fd, data + done, static_cast<std::size_t>(size - done), static_cast<off_t>(offset + done));
        if (written < 0) {
            if (errno == EINTR)
                continue;
            return errno;
        }
        if (written == 0)
            return ENOSPC;
        done += written;
    }
    return 0;
}

class Copier {
public:
    Copier(SectorReader& reader, const DiscGeometry& geometry, int attempts, int imageFd, CopyObserver& observer,
           std::byte* buffer)
        : m_reader(reader)
        , m_sectors(geometry.sectors)
        , m_tailStart(DiscCopy::tailStart(geometry))
        , m_attempts(attempts)
        , m_imageFd(imageFd)
        , m_observer(observer)
        , m_buffer(buffer)
    {}

    DiscCopy::Result run()
    {
        m_result.bad.reserve(1024);
        m_observer.progress(0, m_sectors, 0);
        std::int64_t lastReportSecond = 0;
        for (std::int64_t first = 0; first < m_sectors; first += kChunkSectors) {
            const int n = static_cast<int>(std::min<std::int64_t>(kChunkSectors, m_sectors - first));
            const bool lastChunk = first + n >= m_sectors;
            if (first + n <= m_tailStart) {
                if (m_observer.cancelRequested()) {
                    m_result.end = DiscCopy::End::Cancelled;
                    m_result.stoppedAt = first;
                    return std::move(m_result);
                }
                if (m_reader.readSectors(m_buffer, first, n) != 0)
                    retryOneByOne(first, n, true);
                if (!writeChunk(first, n))
                    return std::move(m_result);
                if (lastChunk) {
                    report(first + n);
                } else if (const std::int64_t now = m_observer.nowSeconds(); now != lastReportSecond) {
                    report(first + n);
                    lastReportSecond = now;
                }
            } else {
                // The tail is copied without a cancel test: it is at most two chunks.
                const int m = static_cast<int>(std::max<std::int64_t>(0, m_tailStart - first));
                if (m > 0 && m_reader.readSectors(m_buffer, first, m) != 0)
                    retryOneByOne(first, m, false);
                std::memset(m_buffer + m * kSectorSize, 0, static_cast<std::size_t>((n - m) * kSectorSize));
                if (!writeChunk(first, n))
                    return std::move(m_result);
                report(first + n);
            }
        }
        m_result.end = DiscCopy::End::Finished;
        return std::move(m_result);
    }

private:
    // After a chunk's bulk read failed: each sector alone, up to m_attempts times.
    void retryOneByOne(std::int64_t first, int count, bool reportEach)
    {
        for (int i = 0; i < count; ++i) {
            std::byte* sector = m_buffer + i * kSectorSize;
            bool read = false;
            for (int attempt = 0; attempt < m_attempts && !read; ++attempt)
                read = m_reader.readSectors(sector, first + i, 1) == 0;
            if (!read) {
                std::memset(sector, 0, kSectorSize);
                m_result.bad.push_back(first + i);
            }
            // Slow sectors show up one by one in the progress.
            if (reportEach)
                report(first + i + 1);
        }
    }

    bool writeChunk(std::int64_t first, int n)
    {
        if (const int error = writeFully(m_imageFd, m_buffer, n * kSectorSize, first * kSectorSize)) {
            m_observer.message(std::string("Erro gravando a imagem: ") + std::strerror(error));
            m_result.end = DiscCopy::End::Failed;
            return false;
        }
        return true;
    }

    void report(std::int64_t done)
    {
        m_observer.progress(done, m_sectors, static_cast<std::int64_t>(m_result.bad.size()));
    }

    SectorReader& m_reader;
    std::int64_t m_sectors;
    std::int64_t m_tailStart;
    int m_attempts;
    int m_imageFd;
    CopyObserver& m_observer;
    std::byte* m_buffer;
    DiscCopy::Result m_result;
};

} // namespace

std::int64_t DiscCopy::tailStart(const DiscGeometry& geometry)
{
    if (geometry.drive && geometry.sectors >= kTailMinimumSectors)
        return geometry.sectors - kTailSectors;
    return geometry.sectors;
}

DiscCopy::Result DiscCopy::run(SectorReader& reader, const DiscGeometry& geometry, int attempts, int imageFd,
                               CopyObserver& observer)
{
    AlignedBuffer buffer(static_cast<std::byte*>(std::aligned_alloc(kBufferAlignment, kBufferSize)));
    if (!buffer)
        return Result{};
    return Copier(reader, geometry, attempts, imageFd, observer, buffer.get()).run();
}

} // namespace tapegrove

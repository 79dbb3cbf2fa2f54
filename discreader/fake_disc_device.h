#pragma once
// Test-only: a scripted DiscDevice and the discs it plays.

#include "discreader/copy_observer.h"
#include "discreader/disc_device.h"
#include "discreader/sector_reader.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <functional>
#include <limits>
#include <string>
#include <tuple>
#include <utility>
#include <vector>

namespace tapegrove::testkit {

// The user data of sector k: every byte tells sector and position apart.
inline std::vector<std::byte> sectorData(std::int64_t k)
{
    std::vector<std::byte> data(kSectorSize);
    for (std::size_t i = 0; i < data.size(); ++i)
        data[i] = static_cast<std::byte>((k * 131 + static_cast<std::int64_t>(i) * 7 + 1) & 0xFF);
    return data;
}

// A disc of 2048-byte sectors 0..sectors-1.
inline std::vector<std::byte> cookedDisc(std::int64_t sectors)
{
    std::vector<std::byte> disc;
    disc.reserve(static_cast<std::size_t>(sectors * kSectorSize));
    for (std::int64_t k = 0; k < sectors; ++k) {
        const std::vector<std::byte> data = sectorData(k);
        disc.insert(disc.end(), data.begin(), data.end());
    }
    return disc;
}

// A raw 2352-byte sector of the given mode carrying sectorData(k): sync, header (mode in byte
// 15), the mode 2 subheader, the data, and filler where the error codes would be.
inline std::vector<std::byte> rawSector(std::int64_t k, int mode, bool sync = true)
{
    std::vector<std::byte> raw(kRawSectorSize, std::byte{0xEE});
    if (sync) {
        raw[0] = raw[11] = std::byte{0x00};
        std::fill(raw.begin() + 1, raw.begin() + 11, std::byte{0xFF});
    }
    raw[15] = static_cast<std::byte>(mode);
    const std::size_t start = mode == 2 ? 24 : 16;
    const std::vector<std::byte> data = sectorData(k);
    std::copy(data.begin(), data.end(), raw.begin() + static_cast<std::ptrdiff_t>(start));
    return raw;
}

// A raw disc whose sectors alternate between mode 1 (even) and mode 2 (odd).
inline std::vector<std::byte> rawDisc(std::int64_t sectors)
{
    std::vector<std::byte> disc;
    for (std::int64_t k = 0; k < sectors; ++k) {
        const std::vector<std::byte> raw = rawSector(k, k % 2 == 0 ? 1 : 2);
        disc.insert(disc.end(), raw.begin(), raw.end());
    }
    return disc;
}

class FakeDiscDevice final : public DiscDevice {
public:
    // Reads touching bytes [from, to) fail with error; the first `times` of them, or all when
    // times is negative.
    struct Failure {
        std::int64_t from;
        std::int64_t to;
        int error = EIO;
        int times = -1;
    };

    std::vector<std::byte> data;
    std::optional<std::uint32_t> reportedBlockSize;
    std::optional<std::int64_t> reportedBlockCount;
    int fileSizeError = 0;
    std::size_t largestRead = std::numeric_limits<std::size_t>::max(); // longer reads come back short
    std::vector<Failure> failures;
    std::vector<std::pair<std::int64_t, std::size_t>> reads; // (offset, size) of every read asked for
    int blockCountQueries = 0;

    std::optional<std::uint32_t> blockSize() override { return reportedBlockSize; }
    std::optional<std::int64_t> blockCount() override
    {
        ++blockCountQueries;
        return reportedBlockCount;
    }
    std::optional<std::int64_t> fileSize() override
    {
        if (fileSizeError != 0) {
            errno = fileSizeError;
            return std::nullopt;
        }
        return static_cast<std::int64_t>(data.size());
    }
    ssize_t readAt(void* destination, std::size_t size, std::int64_t offset) override
    {
        reads.emplace_back(offset, size);
        for (Failure& failure : failures) {
            const bool touches = offset < failure.to && offset + static_cast<std::int64_t>(size) > failure.from;
            if (touches && failure.times != 0) {
                if (failure.times > 0)
                    --failure.times;
                errno = failure.error;
                return -1;
            }
        }
        if (offset >= static_cast<std::int64_t>(data.size()))
            return 0;
        const std::size_t n = std::min({size, largestRead, data.size() - static_cast<std::size_t>(offset)});
        std::memcpy(destination, data.data() + offset, n);
        return static_cast<ssize_t>(n);
    }

    // Sectors of `sectorBytes` each that some read touched.
    bool touchedAtOrAfter(std::int64_t sector, std::int64_t sectorBytes) const
    {
        return std::any_of(reads.begin(), reads.end(), [&](const auto& read) {
            return read.first + static_cast<std::int64_t>(read.second) > sector * sectorBytes;
        });
    }
};

class RecordingObserver final : public CopyObserver {
public:
    using Report = std::tuple<std::int64_t, std::int64_t, std::int64_t>;

    std::vector<std::string> messages;
    std::vector<Report> reports;
    std::function<bool()> cancel = [] { return false; };
    std::function<std::int64_t()> clock = [] { return std::int64_t{1000}; };
    int cancelQueries = 0;

    void message(std::string_view line) override { messages.emplace_back(line); }
    bool cancelRequested() override
    {
        ++cancelQueries;
        return cancel();
    }
    void progress(std::int64_t done, std::int64_t total, std::int64_t bad) override
    {
        reports.emplace_back(done, total, bad);
    }
    std::int64_t nowSeconds() override { return clock(); }
};

} // namespace tapegrove::testkit

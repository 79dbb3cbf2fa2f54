#pragma once

#include "archive/archive_record.h"

#include <QByteArray>
#include <QString>

#include <cstdint>
#include <functional>
#include <map>
#include <vector>

namespace tapegrove::testkit {

// Backups damaged the way real discs are, for the checks of the reader.

// Three songs, "UM", "DOIS" and "TRES", at 44.1 kHz in MTP, each made of its
// SYSTEM (one tempo entry), SONG, EVENTLST (one event on track 1), MIXER
// (channels 1 and 2 linked) and one TAKE record, in that order.
struct ThreeSongBackup {
    QByteArray bytes;
    // Every song's records by name, as the directory gives them.
    std::vector<std::map<QString, ArchiveRecord>> songs;
};
ThreeSongBackup threeSongBackup();

// Zeroes the 2048-byte sector that holds byte `offset` of `bytes`, as a drive
// leaves a sector it could not read, and returns its number.
std::int64_t zeroSector(QByteArray& bytes, std::int64_t offset);

// A backup of `size` bytes (rounded down to whole 32 KiB pages) whose songs
// each claim the rest of the image with their SONG record, and which opens
// with a SYSTEM and a COMMENT that every song's metadata range shares, the
// comment too claiming the rest. Nothing of it is legal, all of it parses.
QByteArray overlappingSongClaims(std::int64_t size);

// Runs `work` in a child process and returns how much its resident memory grew
// at its peak, in bytes; -1 when `work` threw or the child died. The parent's
// memory is untouched, so a test can measure one operation on its own.
std::int64_t peakMemoryGrowth(const std::function<void()>& work);

// Runs `work` in a child process whose address space is limited to `limit`
// bytes more than it has at the start, and returns the text `work` returned,
// or "<died>" when the child ended any other way (an uncaught exception, a
// signal). Address sanitizers reserve terabytes of address space, so callers
// skip such tests under them (see kAddressSpaceLimits).
QString underMemoryLimit(std::int64_t limit, const std::function<QString()>& work);

#if defined(__SANITIZE_ADDRESS__)
constexpr bool kAddressSpaceLimits = false;
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
constexpr bool kAddressSpaceLimits = false;
#else
constexpr bool kAddressSpaceLimits = true;
#endif
#else
constexpr bool kAddressSpaceLimits = true;
#endif

// What the address sanitizer adds to a peak of resident memory: freed blocks
// wait in its quarantine (256 MiB by default) before they are reused.
constexpr std::int64_t kSanitizerMemorySlack = kAddressSpaceLimits ? 0 : std::int64_t{512} << 20;

} // namespace tapegrove::testkit

#pragma once

// The Compound File (version 4, 4096-byte sectors) that holds an AAF file's
// objects. Entries are only appended while the export builds its objects; the
// file is laid out and written once at the end. Embedded audio is referenced,
// not held: it is streamed from its WAV while the file is written.

#include "exporters/aaf/aaf_wave.h"

#include <QByteArray>
#include <QString>

#include <cstdint>
#include <optional>
#include <vector>

namespace tapegrove {

class AAFCompoundFile {
public:
    static constexpr std::uint32_t endOfChain = 0xFFFFFFFE;
    static constexpr std::uint32_t fatSector = 0xFFFFFFFD;
    static constexpr std::uint32_t difatSector = 0xFFFFFFFC;
    static constexpr std::uint32_t freeSector = 0xFFFFFFFF;
    static constexpr std::uint32_t noStream = 0xFFFFFFFF;
    static constexpr int sectorSize = 4096;
    static constexpr int miniSectorSize = 64;

    struct Entry {
        QString name;
        std::uint8_t kind = 2; // 1 storage, 2 stream, 5 root storage
        QByteArray classID = QByteArray(16, '\0');
        QByteArray payload;
        std::optional<AAFPCM> pcm;
        std::vector<int> children;
        std::uint32_t left = noStream;
        std::uint32_t right = noStream;
        std::uint32_t child = noStream;
        std::uint8_t color = 1;
        std::uint32_t start = 0;
        std::uint64_t size = 0;
    };

    AAFCompoundFile();

    // Appends `entry` under `parent` (the root or a storage); returns its index.
    int add(Entry entry, int parent);
    // A storage of the given AAF class number.
    int object(const QString& name, std::uint8_t classNumber, int parent);
    void stream(const QString& name, QByteArray bytes, int parent);
    void stream(const QString& name, AAFPCM pcm, int parent);

    const std::vector<Entry>& entries() const { return m_entries; }

    // Fills the sibling trees (left, right, child, color) of every entry.
    void makeDirectoryTrees();

    // Appends a contiguous chain for `bytes` in units of `unit` and returns
    // its first number (endOfChain for 0 bytes).
    static std::uint32_t allocateChain(std::uint64_t bytes, std::uint64_t unit, std::vector<std::uint32_t>& table);

    // FAT sectors (F) and DIFAT sectors (D) for n other sectors.
    struct TableSizes {
        std::uint64_t fat = 0;
        std::uint64_t difat = 0;
    };
    static TableSizes tableSizes(std::uint64_t n);

    // The DIFAT sectors that list FAT sectors beyond the header's 109.
    static QByteArray difat(std::uint64_t n, TableSizes sizes);

    // Whether content of `bytes` in `entries` entries can be addressed at all.
    static bool estimateFits(std::uint64_t bytes, std::uint64_t entries);

    // Lays out the file and writes it to `path` through a hidden temporary
    // folder beside it, then renames it over `path`. Throws AAFError::tooLarge,
    // CancellationError, the errors of AAFPCM::read and ArchiveError for file
    // failures; `path` is untouched unless the whole file was written.
    void write(const QString& path, const AAFCancelCheck& cancelled);

    // Sibling order of the directory: shorter names first, then by upper-cased
    // UTF-16 code units.
    static bool nameLess(const QString& a, const QString& b);

private:
    std::uint32_t link(const std::vector<int>& sorted, std::size_t lo, std::size_t hi, int depth, int maxDepth);

    std::vector<Entry> m_entries;
};

// The 16-byte class identifier of a storage of AAF class `classNumber`.
QByteArray aafClassID(std::uint8_t classNumber);

} // namespace tapegrove

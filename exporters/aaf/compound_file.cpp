#include "exporters/aaf/compound_file.h"

#include "base/errors.h"
#include "exporters/aaf/file_ops.h"

#include <QFile>
#include <QFileInfo>

#include <algorithm>
#include <cerrno>
#include <cstdio>

namespace tapegrove {

namespace {

const QByteArray& rootClassID()
{
    static const QByteArray id = aafAUID(u"b3b398a5-1c90-11d4-8053-080036210804");
    return id;
}

const QByteArray& fileKindID()
{
    static const QByteArray id = aafAUID(u"0d010201-0200-0000-060e-2b3403020101");
    return id;
}

void padTo(QByteArray& bytes, qsizetype unit, char fill)
{
    const qsizetype rest = bytes.size() % unit;
    if (rest != 0)
        bytes.append(unit - rest, fill);
}

std::uint64_t ceilDiv(std::uint64_t a, std::uint64_t b)
{
    return a / b + (a % b != 0 ? 1 : 0);
}

void appendTable(QByteArray& out, const std::vector<std::uint32_t>& table, std::size_t from)
{
    for (std::size_t i = from; i < table.size(); ++i)
        appendU32(out, table[i]);
}

} // namespace

QByteArray aafClassID(std::uint8_t classNumber)
{
    QByteArray id = aafAUID(u"0d010101-0101-0000-060e-2b3402060101");
    id[7] = static_cast<char>(classNumber);
    return id;
}

AAFCompoundFile::AAFCompoundFile()
{
    Entry root;
    root.name = QStringLiteral("Root Entry");
    root.kind = 5;
    root.classID = rootClassID();
    root.start = endOfChain;
    m_entries.push_back(std::move(root));
}

int AAFCompoundFile::add(Entry entry, int parent)
{
    const int index = static_cast<int>(m_entries.size());
    m_entries.push_back(std::move(entry));
    m_entries[static_cast<std::size_t>(parent)].children.push_back(index);
    return index;
}

int AAFCompoundFile::object(const QString& name, std::uint8_t classNumber, int parent)
{
    Entry entry;
    entry.name = name;
    entry.kind = 1;
    entry.classID = aafClassID(classNumber);
    entry.start = 0;
    return add(std::move(entry), parent);
}

void AAFCompoundFile::stream(const QString& name, QByteArray bytes, int parent)
{
    Entry entry;
    entry.name = name;
    entry.kind = 2;
    entry.payload = std::move(bytes);
    entry.start = endOfChain;
    add(std::move(entry), parent);
}

void AAFCompoundFile::stream(const QString& name, AAFPCM pcm, int parent)
{
    Entry entry;
    entry.name = name;
    entry.kind = 2;
    entry.pcm = std::move(pcm);
    entry.start = endOfChain;
    add(std::move(entry), parent);
}

bool AAFCompoundFile::nameLess(const QString& a, const QString& b)
{
    if (a.size() != b.size())
        return a.size() < b.size();
    const QString ua = a.toUpper();
    const QString ub = b.toUpper();
    return std::lexicographical_compare(ua.utf16(), ua.utf16() + ua.size(), ub.utf16(), ub.utf16() + ub.size());
}

std::uint32_t AAFCompoundFile::link(const std::vector<int>& sorted, std::size_t lo, std::size_t hi, int depth,
                                    int maxDepth)
{
    if (lo >= hi)
        return noStream;
    const std::size_t mid = lo + (hi - lo) / 2;
    const std::uint32_t left = link(sorted, lo, mid, depth + 1, maxDepth);
    const std::uint32_t right = link(sorted, mid + 1, hi, depth + 1, maxDepth);
    Entry& entry = m_entries[static_cast<std::size_t>(sorted[mid])];
    entry.left = left;
    entry.right = right;
    entry.color = (depth > 0 && depth == maxDepth) ? 0 : 1;
    return static_cast<std::uint32_t>(sorted[mid]);
}

void AAFCompoundFile::makeDirectoryTrees()
{
    for (std::size_t i = 0; i < m_entries.size(); ++i) {
        if (m_entries[i].children.empty())
            continue;
        std::vector<int> sorted = m_entries[i].children;
        std::stable_sort(sorted.begin(), sorted.end(),
                         [this](int a, int b) { return nameLess(m_entries[a].name, m_entries[b].name); });
        int maxDepth = 0;
        while ((std::size_t{2} << maxDepth) <= sorted.size())
            ++maxDepth;
        m_entries[i].child = link(sorted, 0, sorted.size(), 0, maxDepth);
    }
}

std::uint32_t AAFCompoundFile::allocateChain(std::uint64_t bytes, std::uint64_t unit, std::vector<std::uint32_t>& table)
{
    if (bytes == 0)
        return endOfChain;
    const std::uint64_t count = ceilDiv(bytes, unit);
    const auto first = static_cast<std::uint32_t>(table.size());
    table.reserve(table.size() + count);
    for (std::uint64_t i = 1; i < count; ++i)
        table.push_back(static_cast<std::uint32_t>(first + i));
    table.push_back(endOfChain);
    return first;
}

AAFCompoundFile::TableSizes AAFCompoundFile::tableSizes(std::uint64_t n)
{
    TableSizes sizes;
    for (;;) {
        const std::uint64_t total = n + sizes.fat + sizes.difat;
        const std::uint64_t fat = ceilDiv(total, 1024);
        const std::uint64_t difat = fat <= 109 ? 0 : ceilDiv(fat - 109, 1023);
        if (fat == sizes.fat && difat == sizes.difat)
            return sizes;
        sizes.fat = fat;
        sizes.difat = difat;
    }
}

QByteArray AAFCompoundFile::difat(std::uint64_t n, TableSizes sizes)
{
    QByteArray out;
    for (std::uint64_t k = 0; k < sizes.difat; ++k) {
        for (std::uint64_t i = 0; i < 1023; ++i) {
            const std::uint64_t j = 109 + 1023 * k + i;
            appendU32(out, j < sizes.fat ? static_cast<std::uint32_t>(n + j) : freeSector);
        }
        appendU32(out, k + 1 < sizes.difat ? static_cast<std::uint32_t>(n + sizes.fat + k + 1) : endOfChain);
    }
    return out;
}

bool AAFCompoundFile::estimateFits(std::uint64_t bytes, std::uint64_t entries)
{
    return bytes / 4096 + 2 * entries < 0xFFFFFFFAull;
}

void AAFCompoundFile::write(const QString& path, const AAFCancelCheck& cancelled)
{
    // 1. Refuse what cannot be addressed before any work.
    std::uint64_t sum = 0;
    for (const Entry& entry : m_entries)
        sum += entry.pcm ? entry.pcm->byteCount() : static_cast<std::uint64_t>(entry.payload.size());
    if (!estimateFits(sum, m_entries.size()))
        throw AAFError::tooLarge();

    makeDirectoryTrees();

    std::vector<std::uint32_t> fat;
    std::vector<std::uint32_t> miniFat;
    QByteArray miniStream;
    QByteArray tail;

    // 3. Large embedded audio first: it is written straight from the WAVs.
    std::vector<std::size_t> largePCM;
    for (std::size_t i = 0; i < m_entries.size(); ++i) {
        Entry& entry = m_entries[i];
        if (entry.kind != 2 || !entry.pcm || entry.pcm->byteCount() < 4096)
            continue;
        entry.size = entry.pcm->byteCount();
        entry.start = allocateChain(entry.size, sectorSize, fat);
        largePCM.push_back(i);
    }

    // 4. Every other stream: large ones to the tail, small ones to the mini stream.
    for (std::size_t i = 0; i < m_entries.size(); ++i) {
        Entry& entry = m_entries[i];
        if (entry.kind != 2 || (entry.pcm && entry.pcm->byteCount() >= 4096))
            continue;
        if (entry.pcm) {
            QByteArray bytes;
            entry.pcm->read(cancelled, [&bytes](QByteArrayView block) { bytes.append(block); });
            entry.payload = std::move(bytes);
        }
        entry.size = static_cast<std::uint64_t>(entry.payload.size());
        if (entry.size >= 4096) {
            entry.start = allocateChain(entry.size, sectorSize, fat);
            tail.append(entry.payload);
            padTo(tail, sectorSize, '\0');
        } else if (entry.size == 0) {
            entry.start = endOfChain;
        } else {
            entry.start = allocateChain(entry.size, miniSectorSize, miniFat);
            miniStream.append(entry.payload);
            padTo(miniStream, miniSectorSize, '\0');
        }
    }

    // 5. Mini stream, held by the root.
    Entry& root = m_entries[0];
    root.size = static_cast<std::uint64_t>(miniStream.size());
    root.start = allocateChain(root.size, sectorSize, fat);
    tail.append(miniStream);
    padTo(tail, sectorSize, '\0');

    // 6. Mini FAT.
    QByteArray miniFatBytes;
    appendTable(miniFatBytes, miniFat, 0);
    const std::uint64_t miniFatSectors = ceilDiv(static_cast<std::uint64_t>(miniFatBytes.size()), sectorSize);
    padTo(miniFatBytes, sectorSize, '\xFF');
    const std::uint32_t miniFatStart = allocateChain(static_cast<std::uint64_t>(miniFatBytes.size()), sectorSize, fat);
    tail.append(miniFatBytes);

    // 7. Directory.
    QByteArray directory;
    directory.reserve(static_cast<qsizetype>(m_entries.size()) * 128 + sectorSize);
    for (const Entry& entry : m_entries) {
        QByteArray name = aafString(entry.name);
        if (name.size() > 64) {
            // No caller makes longer names; keep the entry readable anyway.
            name.truncate(62);
            appendU16(name, 0);
        }
        const qsizetype nameBytes = name.size();
        name.append(64 - nameBytes, '\0');
        directory.append(name);
        appendU16(directory, static_cast<std::uint16_t>(nameBytes));
        directory.append(static_cast<char>(entry.kind));
        directory.append(static_cast<char>(entry.color));
        appendU32(directory, entry.left);
        appendU32(directory, entry.right);
        appendU32(directory, entry.child);
        directory.append(entry.classID);
        directory.append(20, '\0');
        appendU32(directory, entry.start);
        appendU64(directory, entry.size);
    }
    const std::uint64_t directorySectors = ceilDiv(static_cast<std::uint64_t>(directory.size()), sectorSize);
    QByteArray freeEntry(128, '\0');
    for (int k = 68; k < 80; ++k)
        freeEntry[k] = '\xFF';
    while (directory.size() % sectorSize != 0)
        directory.append(freeEntry);
    const std::uint32_t directoryStart = allocateChain(static_cast<std::uint64_t>(directory.size()), sectorSize, fat);
    tail.append(directory);

    // 8. Sizes of the FAT and the DIFAT, which count themselves.
    const std::uint64_t n = fat.size();
    const TableSizes sizes = tableSizes(n);
    if (n + sizes.fat + sizes.difat >= 0xFFFFFFFAull)
        throw AAFError::tooLarge();

    // 9. FAT.
    fat.insert(fat.end(), sizes.fat, fatSector);
    fat.insert(fat.end(), sizes.difat, difatSector);
    fat.resize(sizes.fat * 1024, freeSector);
    appendTable(tail, fat, 0);

    // 10. DIFAT.
    tail.append(difat(n, sizes));

    // 11. Header.
    QByteArray header;
    header.reserve(sectorSize);
    header.append("\xD0\xCF\x11\xE0\xA1\xB1\x1A\xE1", 8);
    header.append(fileKindID());
    appendU16(header, 0x003E);
    appendU16(header, 4);
    appendU16(header, 0xFFFE);
    appendU16(header, 12);
    appendU16(header, 6);
    header.append(6, '\0');
    appendU32(header, static_cast<std::uint32_t>(directorySectors));
    appendU32(header, static_cast<std::uint32_t>(sizes.fat));
    appendU32(header, directoryStart);
    appendU32(header, 1);
    appendU32(header, 4096);
    appendU32(header, miniFatStart);
    appendU32(header, static_cast<std::uint32_t>(miniFatSectors));
    appendU32(header, sizes.difat > 0 ? static_cast<std::uint32_t>(n + sizes.fat) : freeSector);
    appendU32(header, static_cast<std::uint32_t>(sizes.difat));
    for (std::uint64_t i = 0; i < 109; ++i)
        appendU32(header, i < sizes.fat ? static_cast<std::uint32_t>(n + i) : freeSector);
    header.append(sectorSize - header.size(), '\0');

    // 12-18. Write beside the destination, then move it into place.
    const QFileInfo destination(path);
    const AAFFiles::TemporaryFolder folder(destination.absolutePath());
    AAFFiles::NewFile file(folder.filePath(destination.fileName()));
    file.write(header);
    static const char zeros[sectorSize] = {};
    for (const std::size_t index : largePCM) {
        const AAFPCM& pcm = *m_entries[index].pcm;
        pcm.read(cancelled, [&file](QByteArrayView block) { file.write(block); });
        const std::uint64_t rest = pcm.byteCount() % sectorSize;
        if (rest != 0)
            file.write(QByteArrayView(zeros, static_cast<qsizetype>(sectorSize - rest)));
    }
    file.write(tail);
    file.close();
    if (cancelled && cancelled())
        throw CancellationError();
    // rename() replaces an existing file in one step: the destination is
    // always either the earlier file or the complete new one.
    if (::rename(QFile::encodeName(file.path()).constData(), QFile::encodeName(path).constData()) != 0)
        AAFFiles::fail("Falha ao mover para ", path, errno);
}

} // namespace tapegrove

#include "archive/archive_image.h"

#include "archive/byte_readers.h"
#include "base/errors.h"

#include <cstring>

namespace tapegrove {

QByteArrayView ArchiveImage::signature()
{
    static constexpr char text[] = "VS1680ET25D Song Copy Archives  ";
    return QByteArrayView(text, 32);
}

std::vector<ArchiveRecord> ArchiveImage::recordHeaders(QByteArrayView data)
{
    // A record's header block starts on a 32768-byte boundary, and the
    // signature has no prefix that is also its suffix, so two occurrences never
    // overlap: scanning every occurrence and keeping the aligned ones finds
    // exactly the aligned occurrences. Testing the aligned pages directly gives
    // the same directory while touching 32 bytes per page instead of all bytes.
    const QByteArrayView sig = signature();
    const std::int64_t length = data.size();
    std::vector<ArchiveRecord> records;
    for (std::int64_t m = 0; m + sig.size() <= length; m += kBlockSize) {
        if (std::memcmp(data.data() + m, sig.data(), static_cast<std::size_t>(sig.size())) != 0)
            continue;
        if (m + kEntryOffset + kEntrySize > length)
            continue;
        const QByteArrayView entry = data.sliced(m + kEntryOffset, kEntrySize);
        if (entry.sliced(8, 3) != QByteArrayView("VR6"))
            continue;
        if (entry.sliced(0, 11) != entry.sliced(18, 11))
            continue;
        QString name;
        try {
            name = ascii(entry, 0, 8);
        } catch (const ArchiveError&) {
            continue;
        }
        records.push_back(ArchiveRecord{name, m, m + kBlockSize, static_cast<std::int64_t>(number(entry, 46, 4))});
    }
    return records;
}

QByteArrayView ArchiveImage::readRecord(const ArchiveRecord& record, QByteArrayView data)
{
    const std::int64_t length = data.size();
    const bool inside =
        record.payload >= 0 && record.size >= 0 && record.payload <= length && record.size <= length - record.payload;
    require(inside, QStringLiteral("Registro truncado: ") + record.name + QLatin1Char('.'));
    return data.sliced(record.payload, record.size);
}

} // namespace tapegrove

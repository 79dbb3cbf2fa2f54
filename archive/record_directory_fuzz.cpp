// Feeds arbitrary bytes to the record directory. The input fills the directory
// entries of a few signed, aligned header blocks (so the entry checks are
// reached), and its first byte cuts the image short by a chosen amount.
#include "archive/archive_image.h"

#include <algorithm>
#include <cstdint>
#include <cstring>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    using tapegrove::ArchiveImage;
    if (size == 0)
        return 0;
    const std::size_t cut = data[0] * 41u;
    ++data;
    --size;

    QByteArray image;
    for (std::size_t at = 0; at < size || image.isEmpty(); at += ArchiveImage::kEntrySize) {
        const qsizetype page = image.size();
        image += QByteArray(ArchiveImage::kBlockSize, '\0');
        std::memcpy(image.data() + page, ArchiveImage::signature().data(), 32);
        const std::size_t n = at < size ? std::min<std::size_t>(ArchiveImage::kEntrySize, size - at) : 0;
        if (n > 0)
            std::memcpy(image.data() + page + ArchiveImage::kEntryOffset, data + at, n);
        if (image.size() > 64 * ArchiveImage::kBlockSize)
            break;
    }
    image.chop(static_cast<qsizetype>(std::min<std::size_t>(cut, static_cast<std::size_t>(image.size()))));

    for (const auto& record : ArchiveImage::recordHeaders(image)) {
        try {
            (void)ArchiveImage::readRecord(record, image);
        } catch (const std::exception&) {
        }
    }
    return 0;
}

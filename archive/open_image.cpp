#include "archive/archive_image.h"

namespace tapegrove {

ImageRef ArchiveImage::open(const QString& path)
{
    return std::make_shared<const ArchiveImage>(loadVolume(path));
}

} // namespace tapegrove

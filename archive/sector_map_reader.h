#pragma once

#include <QByteArrayView>
#include <QString>

#include <cstdint>
#include <optional>
#include <vector>

namespace tapegrove {

// The .vsmap that discreader writes beside a .vsimg: a JSON object whose "bad"
// array lists the unreadable 2048-byte sectors counted from the file's first.
namespace SectorMapReader {

// The "bad" list of a .vsmap's bytes; nullopt when the text is not JSON, not an
// object, has no "bad" array, or any element is not an integer. The list is
// returned as the file has it.
std::optional<std::vector<std::int64_t>> parse(QByteArrayView json);

// The bad sectors of an image's data that starts `shift` sectors into its file
// and holds `sectors` sectors: each listed number less the shift, those outside
// [0, sectors) dropped, sorted ascending and without repeats (the damage lookup
// relies on that order, and a hand-edited map need not keep it).
std::vector<std::int64_t> place(std::vector<std::int64_t> listed, std::int64_t shift, std::int64_t sectors);

// The largest map file read for an image file of `sectors` sectors: room for
// every sector number written out with a separator and some indentation, far
// beyond what discreader writes. A larger file is not a map of this image.
std::int64_t sizeLimit(std::int64_t sectors);

// The map file at `path` beside an image file of `sectors` sectors, read and
// parsed; nullopt when it is no regular file, is larger than sizeLimit, or
// cannot be read or parsed. Missing or broken maps are no errors: the image
// loads without one.
std::optional<std::vector<std::int64_t>> read(const QString& path, std::int64_t sectors);

} // namespace SectorMapReader

} // namespace tapegrove

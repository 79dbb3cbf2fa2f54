#pragma once

// The built-in AAF schema's records, zlib-compressed; generated at build time
// from schema/aaf_schema.txt.

#include <cstddef>

namespace tapegrove::AAFSchemaData {

extern const unsigned char compressed[];
extern const std::size_t compressedSize;
extern const std::size_t recordBytes;

} // namespace tapegrove::AAFSchemaData

#pragma once

#include <QString>

#include <cstdint>

namespace tapegrove {

// User-facing texts of the model: looked up for translation with the
// Portuguese text as key, integers put in for "%lld" in plain decimal.
namespace ModelText {
QString text(const char* utf8Key);
QString withCount(const char* utf8Key, std::int64_t count);

} // namespace ModelText

} // namespace tapegrove

#pragma once

#include <QByteArrayView>
#include <QString>

#include <cstdint>

namespace tapegrove {

// Bounded readers for the recorder's binary records. Every offset comes from
// disc data, so both check their range before touching a byte.

// The unsigned integer of `width` bytes at `offset` (little-endian unless
// bigEndian). Fails with "Metadados truncados em <offset>.".
std::uint64_t number(QByteArrayView data, std::int64_t offset, int width, bool bigEndian = false);

// The `length` bytes at `offset` as ASCII, with white space and control
// characters trimmed at both ends. Fails with "Nome truncado." or
// "Nome não ASCII; formato não suportado.".
QString ascii(QByteArrayView data, std::int64_t offset, std::int64_t length);

} // namespace tapegrove

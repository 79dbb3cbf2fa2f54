#pragma once

#include <QByteArray>

#include <cstdint>

namespace tapegrove::testkit {

// A gzip member whose text is `head` followed by blanks up to `size` bytes in
// all: a small file that inflates to as much text as asked. Made by zlib a
// block at a time, so the text is never held; `size` may be gigabytes.
QByteArray gzipBomb(const QByteArray& head, std::int64_t size);

} // namespace tapegrove::testkit

#pragma once

#include <QByteArray>

namespace tapegrove::testkit {

// A gzip member made by zlib directly, independent of the code under test.
QByteArray gzipMember(const QByteArray& plain);

} // namespace tapegrove::testkit

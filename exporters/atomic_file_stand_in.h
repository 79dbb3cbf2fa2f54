#pragma once

#include <QByteArrayView>
#include <QString>

namespace tapegrove {

// Writes `bytes` to a hidden temporary beside `path`, flushes it to disk and
// renames it over `path`; the temporary is removed on every failure.
void writeAtomically(const QString& path, QByteArrayView bytes);

} // namespace tapegrove

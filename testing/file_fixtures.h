#pragma once

#include <QByteArray>
#include <QString>
#include <QStringList>

namespace tapegrove::testkit {

// Whole-file reads and writes and folder listings for tests. A file that cannot
// be read or written throws std::runtime_error, which fails the test.

QByteArray readAll(const QString& path);
// Writes `bytes` to `path` (replacing), creating its folder.
void writeFile(const QString& path, const QByteArray& bytes);
// Names in `folder`, hidden ones included, sorted.
QStringList folderEntries(const QString& folder);
// Every file and folder below `root`, relative, hidden ones included, sorted.
QStringList folderTree(const QString& root);

} // namespace tapegrove::testkit

#pragma once

#include <QByteArray>

namespace tapegrove::testkit {

// About 700 MB backed up from one song, for benchmarks: a song header, an
// event list placing every take on a V-Track of its own, and takes of 20 MB
// filled with varied bytes (so that hashing cannot shortcut anything). Built
// on first use and kept.
const QByteArray& largeBackup();

} // namespace tapegrove::testkit

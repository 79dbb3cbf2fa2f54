#pragma once

#include <QString>

namespace tapegrove::testkit {

// A small backup to show the application working: two songs with audible
// synthetic audio (one in MT1 at 44.1 kHz, one in MT2 at 48 kHz), a stereo
// pair linked in the first song's mixer, stored scenes, a tempo map, and an
// unreadable stretch in one take of the second song. Written as an IsoBuster
// pair "CD.ibq"/"CD.ibp" into `folder` (created if needed); returns the path
// of CD.ibq. Throws std::runtime_error on I/O errors.
QString writeDemoBackup(const QString& folder);

} // namespace tapegrove::testkit

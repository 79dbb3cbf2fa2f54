#pragma once

#include <QString>

namespace tapegrove::testkit {

// `templateText` with its first three-tab audio track standing `trackCopies`
// times in a row, and its first arrangement clip `clipCopies` times in a row
// inside that track (copies joined by a line feed): the Live Set templates
// whose pieces repeat byte for byte. Throws std::runtime_error when the
// template has no such track or clip.
QString repeatedPieces(const QString& templateText, int trackCopies, int clipCopies);

} // namespace tapegrove::testkit

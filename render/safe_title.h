#pragma once

#include <QString>

namespace tapegrove::AudioExporter {

// A song's title as a file or folder name: safeName, with "/" read as "-" so
// that AC/DC becomes AC-DC.
QString safeTitle(const QString& title);

} // namespace tapegrove::AudioExporter

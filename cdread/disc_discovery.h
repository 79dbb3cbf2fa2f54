#pragma once

#include "cdread/optical_disc.h"

#include <QByteArray>
#include <QString>

#include <functional>
#include <optional>
#include <vector>

namespace tapegrove {

class DiscDrives;

// Turns what lsblk and udev say into the list of discs the user picks from.
namespace DiscDiscovery {

// The optical drives holding a disc (type "rom", size above 0) in the order lsblk lists
// them; `udev` gives a device path's properties for the media kind. Malformed output
// gives no discs; a device whose properties are missing counts as a "CD".
std::vector<OpticalDisc> parse(const QByteArray& lsblkJson,
                               const std::function<std::optional<QByteArray>(const QString&)>& udev);

// The media kind from udev's ID_CDROM_MEDIA_* properties ("KEY=VALUE" lines), or "CD".
QString mediaKind(const QByteArray& udevProperties);

// The pseudo-disc of a test file; absent when the file cannot be looked at.
std::optional<OpticalDisc> testDisc(const QString& path);

// Everything a scan finds: the drives' discs, then the test file's pseudo-disc.
std::vector<OpticalDisc> scan(DiscDrives* drives, const std::optional<QString>& testFile);

} // namespace DiscDiscovery
} // namespace tapegrove

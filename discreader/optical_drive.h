#pragma once

#include <string>
#include <string_view>

#include <sys/types.h>

namespace tapegrove {

// Whether a block device is an optical drive: the only kind discreader opens with
// administrator rights, so those rights never reach a hard disk or a USB stick.
namespace OpticalDrive {

// The sysfs file holding the SCSI peripheral type of a block device.
std::string typePath(dev_t device);
// A type file's text says "CD/DVD drive" (SCSI type 5).
bool isOpticalType(std::string_view text);
// The device's sysfs type is 5; before anything is opened.
bool hasOpticalType(dev_t device);
// The open device answers CDROM_GET_CAPABILITY.
bool answersAsDrive(int fd);

} // namespace OpticalDrive
} // namespace tapegrove

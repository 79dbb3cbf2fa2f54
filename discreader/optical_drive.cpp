#include "discreader/optical_drive.h"

#include <cstdio>

#include <linux/cdrom.h>
#include <sys/ioctl.h>
#include <sys/sysmacros.h>

namespace tapegrove::OpticalDrive {

namespace {

constexpr std::string_view kCdromType = "5";

} // namespace

std::string typePath(dev_t device)
{
    return "/sys/dev/block/" + std::to_string(major(device)) + ":" + std::to_string(minor(device)) + "/device/type";
}

bool isOpticalType(std::string_view text)
{
    while (!text.empty() && (text.back() == '\n' || text.back() == ' '))
        text.remove_suffix(1);
    return text == kCdromType;
}

bool hasOpticalType(dev_t device)
{
    std::FILE* file = std::fopen(typePath(device).c_str(), "re");
    if (file == nullptr)
        return false;
    char text[16] = {};
    const std::size_t got = std::fread(text, 1, sizeof text - 1, file);
    std::fclose(file);
    return isOpticalType(std::string_view(text, got));
}

bool answersAsDrive(int fd)
{
    return ::ioctl(fd, CDROM_GET_CAPABILITY, 0) >= 0;
}

} // namespace tapegrove::OpticalDrive

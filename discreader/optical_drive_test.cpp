#include "discreader/optical_drive.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/sysmacros.h>
#include <unistd.h>

namespace tapegrove {
namespace {

TEST(OpticalDriveTest, TypeText)
{
    const std::vector<std::pair<std::string_view, bool>> cases{
        {"5\n", true}, {"5", true}, {"0\n", false}, {"15\n", false}, {"", false}, {"5x\n", false}, {" 5\n", false},
    };
    for (const auto& [text, optical] : cases)
        EXPECT_EQ(OpticalDrive::isOpticalType(text), optical) << text;
    EXPECT_EQ(OpticalDrive::typePath(makedev(11, 0)), "/sys/dev/block/11:0/device/type");
}

TEST(OpticalDriveTest, OrdinaryFilesAreNoDrive)
{
    const int fd = ::open("/dev/null", O_RDONLY | O_CLOEXEC);
    ASSERT_GE(fd, 0);
    EXPECT_FALSE(OpticalDrive::answersAsDrive(fd));
    ::close(fd);
    EXPECT_FALSE(OpticalDrive::hasOpticalType(makedev(1, 3))); // /dev/null's numbers: no block device
}

} // namespace
} // namespace tapegrove

#include "discreader/disc_geometry.h"

#include "discreader/fake_disc_device.h"

#include <gtest/gtest.h>

namespace tapegrove {
namespace {

using testkit::FakeDiscDevice;

const std::string kSectorSizeMessage =
    "O disco usa setores de %1 bytes; esperado 2048 (não parece um CD de dados do VS).";

std::string sectorSizeMessage(const std::string& size)
{
    std::string text = kSectorSizeMessage;
    return text.replace(text.find("%1"), 2, size);
}

// Raw sectors without the sync pattern but for sector syncAt (none when negative).
std::vector<std::byte> rawDiscSyncedAt(std::int64_t sectors, std::int64_t syncAt)
{
    std::vector<std::byte> disc;
    for (std::int64_t k = 0; k < sectors; ++k) {
        const std::vector<std::byte> raw = testkit::rawSector(k, 1, k == syncAt);
        disc.insert(disc.end(), raw.begin(), raw.end());
    }
    return disc;
}

TEST(DiscGeometry, SettlesCountDriveAndRawMode)
{
    struct Case {
        const char* name;
        std::string path;
        std::optional<std::uint32_t> blockSize;
        std::optional<std::int64_t> blockCount;
        std::vector<std::byte> data;
        std::optional<DiscGeometry> expected;
        std::vector<std::string> messages;
    };
    const std::vector<std::byte> tenAndABit(10 * kSectorSize + 100);
    const std::vector<Case> cases = {
        {"ordinary file", "/tmp/cd.iso", {}, {}, tenAndABit, DiscGeometry{10, false, false}, {}},
        {"file under a sector", "/tmp/cd.iso", {}, {}, std::vector<std::byte>(2047), {}, {"Disco vazio."}},
        {"empty file", "/tmp/cd.iso", {}, {}, {}, {}, {"Disco vazio."}},
        {"drive", "/dev/sr0", 2048u, 300, {}, DiscGeometry{300, true, false}, {}},
        {"drive without a count", "/dev/sr0", 2048u, 0, tenAndABit, DiscGeometry{10, false, false}, {}},
        {"block size but no count", "/dev/sr0", 512u, {}, tenAndABit, DiscGeometry{10, false, false}, {}},
        {"other sector size", "/dev/loop0", 512u, 100, {}, {}, {sectorSizeMessage("512")}},
        {"raw sectors outside /dev", "/tmp/sr0", 2352u, 50, rawDiscSyncedAt(50, 0), {}, {sectorSizeMessage("2352")}},
        {"raw disc",
         "/dev/sr0",
         2352u,
         50,
         rawDiscSyncedAt(50, 3),
         DiscGeometry{50, true, true},
         {"Lendo setores crus de 2352 bytes."}},
        {"raw without sync", "/dev/sr0", 2352u, 50, rawDiscSyncedAt(50, -1), {}, {sectorSizeMessage("2352")}},
        {"sync beyond the probe", "/dev/sr0", 2352u, 70, rawDiscSyncedAt(70, 64), {}, {sectorSizeMessage("2352")}},
        {"raw drive without sectors", "/dev/sr0", 2352u, 0, {}, {}, {sectorSizeMessage("2352")}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        FakeDiscDevice device;
        device.reportedBlockSize = c.blockSize;
        device.reportedBlockCount = c.blockCount;
        device.data = c.data;
        testkit::RecordingObserver observer;
        const std::optional<DiscGeometry> geometry = DiscGeometry::probe(device, c.path, observer);
        ASSERT_EQ(geometry.has_value(), c.expected.has_value());
        if (geometry) {
            EXPECT_EQ(geometry->sectors, c.expected->sectors);
            EXPECT_EQ(geometry->drive, c.expected->drive);
            EXPECT_EQ(geometry->rawMode, c.expected->rawMode);
        }
        EXPECT_EQ(observer.messages, c.messages);
    }
}

TEST(DiscGeometry, CountIsAskedOnlyOfADeviceThatGivesItsBlockSize)
{
    FakeDiscDevice device;
    device.reportedBlockCount = 300;
    device.data.resize(4 * kSectorSize);
    testkit::RecordingObserver observer;
    const std::optional<DiscGeometry> geometry = DiscGeometry::probe(device, "/dev/sr0", observer);
    ASSERT_TRUE(geometry);
    EXPECT_EQ(device.blockCountQueries, 0);
    EXPECT_EQ(geometry->sectors, 4);
    EXPECT_FALSE(geometry->drive);
}

TEST(DiscGeometry, FileSizeFailureIsReported)
{
    FakeDiscDevice device;
    device.fileSizeError = EIO;
    testkit::RecordingObserver observer;
    EXPECT_FALSE(DiscGeometry::probe(device, "/tmp/cd.iso", observer));
    EXPECT_EQ(observer.messages, std::vector<std::string>{"fstat: Input/output error"});
}

} // namespace
} // namespace tapegrove

#include "discreader/sector_reader.h"

#include "discreader/fake_disc_device.h"

#include <gtest/gtest.h>

namespace tapegrove {
namespace {

using testkit::FakeDiscDevice;

std::vector<std::byte> expectedSectors(std::int64_t first, int count)
{
    std::vector<std::byte> all;
    for (int i = 0; i < count; ++i) {
        const std::vector<std::byte> data = testkit::sectorData(first + i);
        all.insert(all.end(), data.begin(), data.end());
    }
    return all;
}

TEST(SectorReader, PartialReadsAreCompletedInBothModes)
{
    for (const bool raw : {false, true}) {
        FakeDiscDevice device;
        device.data = raw ? testkit::rawDisc(64) : testkit::cookedDisc(64);
        device.largestRead = 1000;
        SectorReader reader(device, raw);
        std::vector<std::byte> buffer(32 * kSectorSize);
        ASSERT_EQ(reader.readSectors(buffer.data(), 3, 32), 0) << raw;
        EXPECT_EQ(buffer, expectedSectors(3, 32)) << raw;
        ASSERT_EQ(reader.readSectors(buffer.data(), 63, 1), 0) << raw;
        EXPECT_TRUE(std::equal(buffer.begin(), buffer.begin() + kSectorSize, testkit::sectorData(63).begin())) << raw;
    }
}

TEST(SectorReader, RawSectorsOfModeOneAndTwoGiveTheirUserData)
{
    // Mode 2 data sits behind the 8-byte subheader; any other mode byte reads like mode 1.
    FakeDiscDevice device;
    for (const int mode : {1, 2, 0, 2, 1}) {
        const std::vector<std::byte> raw =
            testkit::rawSector(static_cast<std::int64_t>(device.data.size()) / kRawSectorSize, mode);
        device.data.insert(device.data.end(), raw.begin(), raw.end());
    }
    SectorReader reader(device, true);
    std::vector<std::byte> buffer(5 * kSectorSize);
    ASSERT_EQ(reader.readSectors(buffer.data(), 0, 5), 0);
    EXPECT_EQ(buffer, expectedSectors(0, 5));
    ASSERT_EQ(device.reads.size(), 1u);
    EXPECT_EQ(device.reads[0], std::make_pair(std::int64_t{0}, std::size_t(5 * kRawSectorSize)));
}

TEST(SectorReader, FailuresCarryTheirErrorNumber)
{
    FakeDiscDevice device;
    device.data = testkit::cookedDisc(10);
    device.failures.push_back({5 * kSectorSize, 6 * kSectorSize, ENXIO});
    SectorReader reader(device, false);
    std::vector<std::byte> buffer(32 * kSectorSize);
    EXPECT_EQ(reader.readSectors(buffer.data(), 4, 2), ENXIO);
    EXPECT_EQ(reader.readSectors(buffer.data(), 6, 4), 0);
    // The device ends inside the request.
    EXPECT_EQ(reader.readSectors(buffer.data(), 8, 4), EIO);
    // A request outside 1..32 sectors never reaches the device.
    device.reads.clear();
    EXPECT_EQ(reader.readSectors(buffer.data(), 0, 0), EINVAL);
    EXPECT_EQ(reader.readSectors(buffer.data(), 0, 33), EINVAL);
    EXPECT_TRUE(device.reads.empty());
}

TEST(SectorReader, SimulatedDamageFailsEveryRequestThatTouchesIt)
{
    struct Case {
        SimulatedDamage damage;
        std::int64_t first;
        int count;
        bool fails;
    };
    const std::vector<Case> cases = {
        {{100, 199}, 96, 32, true}, {{100, 199}, 68, 32, false}, {{100, 199}, 69, 32, true},
        {{100, 199}, 199, 1, true}, {{100, 199}, 200, 1, false}, {{100, 199}, 99, 1, false},
        {{100, -1}, 100, 1, false}, {{-1, -1}, 0, 32, false},    {{-5, 10}, 0, 1, false},
        {{0, 0}, 0, 1, true},
    };
    FakeDiscDevice device;
    device.data = testkit::cookedDisc(300);
    std::vector<std::byte> buffer(32 * kSectorSize);
    for (const Case& c : cases) {
        SectorReader reader(device, false, c.damage);
        device.reads.clear();
        EXPECT_EQ(reader.readSectors(buffer.data(), c.first, c.count), c.fails ? EIO : 0)
            << c.damage.first << '-' << c.damage.last << " @" << c.first << '+' << c.count;
        // A simulated failure does not read at all.
        EXPECT_EQ(device.reads.empty(), c.fails);
    }
}

} // namespace
} // namespace tapegrove

#include "discreader/disc_copy.h"

#include "discreader/fake_disc_device.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/mman.h>
#include <unistd.h>

namespace tapegrove {
namespace {

using testkit::FakeDiscDevice;
using testkit::RecordingObserver;
using Report = RecordingObserver::Report;

class DiscCopyTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        m_image = ::memfd_create("image", MFD_CLOEXEC);
        ASSERT_GE(m_image, 0);
    }
    void TearDown() override { ::close(m_image); }

    DiscCopy::Result copy(const DiscGeometry& geometry, int attempts = 3)
    {
        SectorReader reader(m_device, geometry.rawMode, m_damage);
        return DiscCopy::run(reader, geometry, attempts, m_image, m_observer);
    }

    std::vector<std::byte> image() const
    {
        std::vector<std::byte> bytes(static_cast<std::size_t>(::lseek(m_image, 0, SEEK_END)));
        EXPECT_EQ(::pread(m_image, bytes.data(), bytes.size(), 0), static_cast<ssize_t>(bytes.size()));
        return bytes;
    }

    // The image holds the disc's data but for the zero sectors listed.
    void expectImage(std::int64_t sectors, const std::vector<std::int64_t>& zeroSectors) const
    {
        const std::vector<std::byte> bytes = image();
        ASSERT_EQ(static_cast<std::int64_t>(bytes.size()), sectors * kSectorSize);
        const std::vector<std::byte> zeros(kSectorSize);
        for (std::int64_t k = 0; k < sectors; ++k) {
            const bool zero = std::find(zeroSectors.begin(), zeroSectors.end(), k) != zeroSectors.end();
            const std::vector<std::byte> expected = zero ? zeros : testkit::sectorData(k);
            EXPECT_TRUE(std::equal(expected.begin(), expected.end(), bytes.begin() + k * kSectorSize))
                << "sector " << k;
        }
    }

    static std::vector<std::int64_t> range(std::int64_t first, std::int64_t last)
    {
        std::vector<std::int64_t> sectors;
        for (std::int64_t k = first; k <= last; ++k)
            sectors.push_back(k);
        return sectors;
    }

    FakeDiscDevice m_device;
    RecordingObserver m_observer;
    SimulatedDamage m_damage;
    int m_image = -1;
};

TEST_F(DiscCopyTest, DriveReadDiscsKeepTheirLastTwoSectorsUnread)
{
    struct Case {
        std::int64_t sectors;
        bool drive;
        std::int64_t tailStart;
    };
    const std::vector<Case> cases = {
        {200, true, 200}, {201, true, 199}, {289, true, 287}, {288, true, 286}, {201, false, 201}, {10, false, 10},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::Message() << c.sectors << (c.drive ? " drive" : " file"));
        ASSERT_EQ(::ftruncate(m_image, 0), 0);
        m_device = FakeDiscDevice();
        m_device.data = testkit::cookedDisc(c.sectors);
        const DiscGeometry geometry{c.sectors, c.drive, false};
        EXPECT_EQ(DiscCopy::tailStart(geometry), c.tailStart);

        const DiscCopy::Result result = copy(geometry);
        EXPECT_EQ(result.end, DiscCopy::End::Finished);
        EXPECT_TRUE(result.bad.empty());
        expectImage(c.sectors, range(c.tailStart, c.sectors - 1));
        EXPECT_FALSE(m_device.touchedAtOrAfter(c.tailStart, kSectorSize));
    }
}

TEST_F(DiscCopyTest, TailChunkReadsOnlyUpToTheTailAndReportsWithoutCancelTest)
{
    // 289 sectors: chunk 256..287 reads 256..286 at once, the chunk of sector 288 reads nothing.
    m_device.data = testkit::cookedDisc(289);
    std::int64_t second = 0;
    m_observer.clock = [&second] { return ++second; };
    m_observer.cancel = [this] { return !m_observer.reports.empty() && std::get<0>(m_observer.reports.back()) >= 256; };
    const DiscCopy::Result result = copy({289, true, false});
    EXPECT_EQ(result.end, DiscCopy::End::Finished);
    EXPECT_EQ(m_observer.cancelQueries, 8);
    EXPECT_EQ(m_device.reads.back(), std::make_pair(std::int64_t{256 * kSectorSize}, std::size_t(31 * kSectorSize)));
    ASSERT_GE(m_observer.reports.size(), 2u);
    EXPECT_EQ(m_observer.reports[m_observer.reports.size() - 2], Report(288, 289, 0));
    EXPECT_EQ(m_observer.reports.back(), Report(289, 289, 0));
}

TEST_F(DiscCopyTest, HardSectorsAreRetriedAloneUpToTheAttempts)
{
    // Sector 40 fails twice and then reads; sector 41 never reads.
    struct Case {
        int attempts;
        std::vector<std::int64_t> bad;
    };
    for (const Case& c : std::vector<Case>{{1, {40, 41}}, {2, {40, 41}}, {3, {41}}, {20, {41}}}) {
        SCOPED_TRACE(c.attempts);
        ASSERT_EQ(::ftruncate(m_image, 0), 0);
        m_device = FakeDiscDevice();
        m_device.data = testkit::cookedDisc(100);
        m_device.failures = {{40 * kSectorSize, 41 * kSectorSize, EIO, 3}, {41 * kSectorSize, 42 * kSectorSize}};
        m_observer = RecordingObserver();

        const DiscCopy::Result result = copy({100, false, false}, c.attempts);
        EXPECT_EQ(result.end, DiscCopy::End::Finished);
        EXPECT_EQ(result.bad, c.bad);
        expectImage(100, c.bad);
        const auto singleReadsOf41 =
            std::count(m_device.reads.begin(), m_device.reads.end(),
                       std::make_pair(std::int64_t{41 * kSectorSize}, std::size_t(kSectorSize)));
        EXPECT_EQ(singleReadsOf41, c.attempts);
    }
}

TEST_F(DiscCopyTest, RetriedChunksReportEverySectorOtherChunksOncePerSecond)
{
    m_device.data = testkit::cookedDisc(100);
    m_device.failures = {{41 * kSectorSize, 42 * kSectorSize}};
    const DiscCopy::Result result = copy({100, false, false}, 2);
    EXPECT_EQ(result.bad, std::vector<std::int64_t>{41});

    // The clock stands still: chunk 0 reports (the first second), chunk 64 does not, the last
    // chunk always does; the chunk at 32 reports each of its sectors.
    std::vector<Report> expected = {{0, 100, 0}, {32, 100, 0}};
    for (std::int64_t done = 33; done <= 64; ++done)
        expected.emplace_back(done, 100, done > 41 ? 1 : 0);
    expected.emplace_back(100, 100, 1);
    EXPECT_EQ(m_observer.reports, expected);
}

TEST_F(DiscCopyTest, AdvancingClockReportsEveryChunk)
{
    m_device.data = testkit::cookedDisc(100);
    std::int64_t second = 0;
    m_observer.clock = [&second] { return ++second; };
    copy({100, false, false});
    EXPECT_EQ(m_observer.reports,
              (std::vector<Report>{{0, 100, 0}, {32, 100, 0}, {64, 100, 0}, {96, 100, 0}, {100, 100, 0}}));
}

TEST_F(DiscCopyTest, HardSectorsInTheTailAreRetriedWithoutPerSectorReports)
{
    m_device.data = testkit::cookedDisc(289);
    m_device.failures = {{270 * kSectorSize, 271 * kSectorSize}};
    std::int64_t second = 0;
    m_observer.clock = [&second] { return ++second; };
    const DiscCopy::Result result = copy({289, true, false});
    EXPECT_EQ(result.bad, std::vector<std::int64_t>{270});
    expectImage(289, {270, 287, 288});
    const std::vector<Report> lastThree(m_observer.reports.end() - 3, m_observer.reports.end());
    EXPECT_EQ(lastThree, (std::vector<Report>{{256, 289, 0}, {288, 289, 1}, {289, 289, 1}}));
}

TEST_F(DiscCopyTest, SimulatedRangeIsListedExactly)
{
    m_device.data = testkit::cookedDisc(300);
    m_damage = {100, 199};
    const DiscCopy::Result result = copy({300, false, false}, 2);
    EXPECT_EQ(result.bad, range(100, 199));
    expectImage(300, range(100, 199));
    EXPECT_EQ(m_observer.reports.back(), Report(300, 300, 100));
}

TEST_F(DiscCopyTest, CancelStopsBeforeTheNextChunk)
{
    m_device.data = testkit::cookedDisc(300);
    m_observer.cancel = [this] { return m_observer.cancelQueries == 3; };
    const DiscCopy::Result result = copy({300, false, false});
    EXPECT_EQ(result.end, DiscCopy::End::Cancelled);
    EXPECT_EQ(result.stoppedAt, 64);
    EXPECT_FALSE(m_device.touchedAtOrAfter(64, kSectorSize));
}

TEST_F(DiscCopyTest, RawDiscsWithPartialReadsCopyTheirUserData)
{
    m_device.data = testkit::rawDisc(70);
    m_device.largestRead = 5000;
    const DiscCopy::Result result = copy({70, true, true});
    EXPECT_EQ(result.end, DiscCopy::End::Finished);
    expectImage(70, {});
}

TEST_F(DiscCopyTest, ImageWriteFailureEndsTheCopy)
{
    m_device.data = testkit::cookedDisc(40);
    const int full = ::open("/dev/full", O_WRONLY | O_CLOEXEC);
    ASSERT_GE(full, 0);
    SectorReader reader(m_device, false);
    const DiscCopy::Result result = DiscCopy::run(reader, {40, false, false}, 3, full, m_observer);
    ::close(full);
    EXPECT_EQ(result.end, DiscCopy::End::Failed);
    EXPECT_EQ(m_observer.messages, std::vector<std::string>{"Erro gravando a imagem: No space left on device"});
    EXPECT_EQ(m_observer.reports, std::vector<Report>{Report(0, 40, 0)});
}

} // namespace
} // namespace tapegrove

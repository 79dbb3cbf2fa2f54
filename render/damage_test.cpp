#include "archive/archive_image.h"
#include "archive/damage_ranges.h"
#include "testing/error_text.h"
#include "testing/synthetic_song.h"

#include <gtest/gtest.h>

namespace tapegrove {
namespace {

using testkit::SongBuilder;
using testkit::takeEvent;
using testkit::takePayload;
using testkit::trackWith;
using Ranges = std::vector<DamageRange>;

TEST(DamageTest, UnreadableSectorsBecomeTimelineRanges)
{
    constexpr std::int64_t kBlock = 32768;
    const struct {
        const char* what;
        std::uint8_t mode;
        std::int64_t sectorByte; // byte of the bad sector within the take's payload
        AudioEvent played;
        Ranges expected;
    } cases[] = {
        // Groups 0-128: the sector's groups and the one after it.
        {"MT1, first sector", 0, 0, takeEvent(1000, 40000, 0), {{1000, 1000 + 2064}}},
        {"MTP, first sector", 5, 0, takeEvent(1000, 40000, 0), {{1000, 1000 + 2064}}},
        // 12-byte groups: groups 0-171.
        {"MT2, first sector", 1, 0, takeEvent(1000, 40000, 0), {{1000, 1000 + 2752}}},
        // The extension stops at the block's last group (1920-2047).
        {"MT1, block's last sector", 0, kBlock - 2048, takeEvent(0, 40000, 0), {{30720, 32768}}},
        {"MT2, block's last sector", 1, kBlock - 2048, takeEvent(0, 50000, 0), {{2560 * 16, 2730 * 16}}},
        // Second block: groups count on from the first block's.
        {"MT1, second block", 0, kBlock + 2048, takeEvent(0, 40000, 0), {{2176 * 16, 2305 * 16}}},
        {"MT2, second block", 1, kBlock, takeEvent(0, 50000, 0), {{2730 * 16, (2730 + 172) * 16}}},
        // Shifted by the event's start and offset; clipped to the played stretch.
        {"MT1, offset", 0, 2048, takeEvent(500, 5500, 2100), {{500, 500 + 257 * 16 - 2100}}},
        {"MT1, event ends inside", 0, 0, takeEvent(0, 1000, 0), {{0, 1000}}},
        {"MT1, before the offset", 0, 0, takeEvent(0, 1000, 5000), {}},
        {"MT1, after the reach", 0, 2 * 2048, takeEvent(0, 1000, 0), {}},
    };
    for (const auto& c : cases) {
        SongBuilder builder(c.mode);
        builder.take(1, takePayload(2)).take(2, takePayload(1));
        const std::int64_t sector = (builder.payloadOffset(1) + c.sectorByte) / 2048;
        // A bad sector in the next take's payload touches nothing of take 1.
        builder.badSectors({sector, builder.payloadOffset(2) / 2048});
        const testkit::SyntheticSong song = builder.build();
        EXPECT_EQ(song.image->damage(song.project, trackWith({c.played})), c.expected) << c.what;
    }
}

TEST(DamageTest, MissingAndShortTakes)
{
    const testkit::SyntheticSong song = SongBuilder(0).take(1, takePayload(1)).build();
    // A missing take silences its whole events; the ranges merge.
    EXPECT_EQ(song.image->damage(song.project, trackWith({takeEvent(1000, 5000, 0, 9), takeEvent(4000, 9000, 0, 9)})),
              (Ranges{{1000, 9000}}));
    // One block holds 32768 samples in MT1: what lies beyond is damaged.
    EXPECT_EQ(song.image->damage(song.project, trackWith({takeEvent(100, 5100, 30000)})), (Ranges{{100 + 2768, 5100}}));
    // An offset already past the end silences the whole event.
    EXPECT_EQ(song.image->damage(song.project, trackWith({takeEvent(0, 10, 40000)})), (Ranges{{0, 10}}));
    // Within the take and no bad sectors: nothing.
    EXPECT_EQ(song.image->damage(song.project, trackWith({takeEvent(0, 32768, 0)})), Ranges{});
    EXPECT_EQ(song.image->damage(song.project, trackWith({})), Ranges{});

    // MT2 packs 2730 groups a block: the same event fits there.
    const testkit::SyntheticSong mt2 = SongBuilder(1).take(1, takePayload(1)).build();
    EXPECT_EQ(mt2.image->damage(mt2.project, trackWith({takeEvent(100, 5100, 30000)})), Ranges{});
}

} // namespace
} // namespace tapegrove

/*
 * Checks, for modes 0, 1 and 5, that a TrackLayout sounds exactly like AudioExporter::renderMono.
 * Each track and window is exported a chunk at a time, once as mono and once as the left channel
 * of a stereo pair, and must match the whole rendering byte for byte. Pieces must cover the window
 * and join stretches that continue each other. Construction must cancel and fail as rendering
 * does. Every test builds its own two-take song through song() and takes its event lists from
 * tracks().
 */
#include "render/track_layout.h"
#include "render/layout_writer.h"

#include "base/errors.h"
#include "render/render_scratch.h"
#include "testing/synthetic_song.h"

#include <gtest/gtest.h>

namespace tapegrove {
namespace {

using testkit::randomTakePayload;
using testkit::SongBuilder;
using testkit::SyntheticSong;
using testkit::takeEvent;
using testkit::trackWith;

// The expected stereo bytes: one `width`-byte sample of each side in turn, walking the left
// input's length; with width 2, left "aabb" and right "ccdd" give "aaccbbdd".
QByteArray interleaved(const QByteArray& left, const QByteArray& right, int width)
{
    QByteArray frames;
    for (qsizetype at = 0; at < left.size(); at += width)
        frames += left.mid(at, width) + right.mid(at, width);
    return frames;
}

class TrackLayoutTest : public ::testing::TestWithParam<int> {
protected:
    int mode() const { return GetParam(); }
    int width() const { return mode() == 5 ? 3 : 2; }
    // Used below as take 2's length in samples: an event from cap2 - 300 for 300 samples ends on
    // its last sample, while one from cap2 - 100 for 2000 samples runs past its end.
    std::int64_t blockCapacity() const { return mode() == 1 ? 2730 * 16 : 2048 * 16; }

    // Two takes; sectors 3 and 20 of take 1's payload are unreadable.
    SyntheticSong song() const
    {
        SongBuilder builder(static_cast<std::uint8_t>(mode()));
        builder.take(1, randomTakePayload(2, 31)).take(2, randomTakePayload(1, 32));
        builder.badSectors({builder.payloadOffset(1) / 2048 + 3, builder.payloadOffset(1) / 2048 + 20});
        return builder.build();
    }

    // Events that overlap one another (a later one over an earlier, one
    // inside another, as crossfaded punch-ins leave them), one on a missing
    // take, one that plays a take's last samples and one that runs past the
    // take's end, over the unreadable stretches of take 1.
    std::vector<AudioTrack> tracks() const
    {
        const std::int64_t cap2 = blockCapacity();
        // In the third track, the first two events join into one stretch of take 2: the second
        // starts 4000 samples after the first, at offset 16 + 4000 = 4016. The take 1 event at
        // 6000 then cuts into it.
        return {
            trackWith({takeEvent(100, 20000, 50, 1), takeEvent(15000, 30000, 0, 2), takeEvent(16000, 16500, 7000, 1),
                       takeEvent(29000, 40000, 100, 1), takeEvent(41000, 42000, 0, 9),
                       takeEvent(43000, 43300, cap2 - 300, 2), takeEvent(44000, 46000, cap2 - 100, 2)}),
            trackWith({takeEvent(0, 2 * blockCapacity(), 0, 1)}, 2),
            trackWith({takeEvent(5000, 9000, 16, 2), takeEvent(9000, 13000, 4016, 2), takeEvent(6000, 7000, 1, 1)}, 3),
        };
    }
};

TEST_P(TrackLayoutTest, ChunkedExportsEqualTheWholeRendering)
{
    const SyntheticSong s = song();
    const std::vector<AudioTrack> all = tracks();
    struct Window {
        std::int64_t origin;
        std::int64_t frames;
    };
    // The first window holds every event. The second drops the event starting at 100 because it is
    // not wholly inside. The third lies within events, so it is all silence. The last is a single
    // sample.
    const std::vector<Window> windows = {{0, 70000}, {600, 45500}, {16200, 100}, {0, 1}};
    // One sample, a size that is not a whole number of samples or frames, a
    // few hundred samples, and the real chunk.
    const std::vector<std::int64_t> chunks = {1, 7 * width() - 1, 1000, LayoutWriter::kChunkBytes};

    for (std::size_t t = 0; t < all.size(); ++t) {
        for (const Window& w : windows) {
            const RenderedTrack whole = AudioExporter::renderMono(*s.image, s.project, all[t], w.origin, w.frames);
            TrackLayout layout(*s.image, s.project, all[t], w.origin, w.frames);
            // Checked before any copy, because clamped() decodes whatever no copy has reached, so
            // the count must already match.
            EXPECT_EQ(layout.clamped(), whole.clamped);
            for (const std::int64_t chunk : chunks) {
                QByteArray written;
                // The same layout serves each chunk size in turn, so copy() must give the same
                // bytes when it is called again.
                LayoutWriter::writeMono(
                    layout, [&](QByteArrayView bytes) { written += bytes; }, nullptr, chunk);
                EXPECT_EQ(written, whole.pcm().toByteArray())
                    << "track " << t << " from " << w.origin << ", chunk " << chunk;
            }

            // The same window of the next track as the right channel.
            const AudioTrack& other = all[(t + 1) % all.size()];
            // The modulo wraps around, so the last track is paired with the first.
            const RenderedTrack right = AudioExporter::renderMono(*s.image, s.project, other, w.origin, w.frames);
            TrackLayout rightLayout(*s.image, s.project, other, w.origin, w.frames);
            const QByteArray expected = interleaved(whole.pcm().toByteArray(), right.pcm().toByteArray(), width());
            for (const std::int64_t chunk : chunks) {
                QByteArray written;
                // A fresh scratch for each pair export, while the mono exports pass none, so both
                // buffer sources of a strided copy get used.
                RenderScratch scratch;
                LayoutWriter::writePair(
                    layout, rightLayout, [&](QByteArrayView bytes) { written += bytes; }, &scratch, chunk);
                EXPECT_EQ(written, expected) << "pair " << t << " from " << w.origin << ", chunk " << chunk;
            }
        }
    }
}

TEST_P(TrackLayoutTest, PiecesCoverTheWindowAndJoinWhatContinues)
{
    const SyntheticSong s = song();
    // Two events that play one take on without a break, then silence; then
    // the same take again from elsewhere.
    const AudioTrack track =
        trackWith({takeEvent(0, 1000, 0, 2), takeEvent(1000, 3000, 1000, 2), takeEvent(4000, 5000, 0, 2)});
    const TrackLayout layout(*s.image, s.project, track, 0, 6000);
    const std::vector<TrackLayout::Piece>& pieces = layout.pieces();
    // Take 2 over [0,3000) from 0, silence to 4000, take 2 again from 0 over [4000,5000) (not
    // joined, since 0 is not 3000), then silence to 6000.
    ASSERT_EQ(pieces.size(), 4u);
    const std::vector<std::pair<std::int64_t, std::int64_t>> expected = {
        {0, 3000}, {3000, 1000}, {4000, 1000}, {5000, 1000}};
    for (std::size_t i = 0; i < pieces.size(); ++i) {
        EXPECT_EQ(pieces[i].first, expected[i].first) << i;
        EXPECT_EQ(pieces[i].count, expected[i].second) << i;
        EXPECT_EQ(pieces[i].take == TrackLayout::Piece::kSilence, i % 2 == 1) << i;
    }
    EXPECT_EQ(pieces[0].takeFirst, 0);
    EXPECT_EQ(pieces[2].take, pieces[0].take);
    EXPECT_EQ(pieces[2].takeFirst, 0);

    // With no frames, the canvas starts without a span, so there is nothing to join.
    EXPECT_TRUE(TrackLayout(*s.image, s.project, track, 0, 0).pieces().empty());
}

TEST_P(TrackLayoutTest, FailsAndCancelsAsTheRenderingDoes)
{
    const SyntheticSong s = song();
    const AudioTrack track = tracks().front();
    int polls = 0;
    // The check first answers true on its third poll, before the third event is placed, so the
    // constructor throws there and the count stays 3.
    EXPECT_THROW(TrackLayout(*s.image, s.project, track, 0, 100, [&] { return ++polls == 3; }), CancellationError);
    EXPECT_EQ(polls, 3);

    MusicProject cut = s.project;
    cut.takes[testkit::takeName(1)].size = 10 * 32768;
    // A recorded size for take 1 that no longer fits makes construction itself throw, as
    // renderMono would, rather than waiting for copy().
    EXPECT_THROW(TrackLayout(*s.image, cut, track, 0, 100), ArchiveError);
}

INSTANTIATE_TEST_SUITE_P(Modes, TrackLayoutTest, ::testing::Values(0, 1, 5),
                         [](const ::testing::TestParamInfo<int>& info) {
                             return info.param == 0 ? "MT1" : info.param == 1 ? "MT2" : "MTP";
                         });

} // namespace
} // namespace tapegrove

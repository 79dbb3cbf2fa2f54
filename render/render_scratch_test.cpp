#include "render/render_scratch.h"

#include "render/audio_exporter.h"

#include "testing/error_text.h"
#include "testing/synthetic_song.h"

#include <gtest/gtest.h>

#include <cstring>

namespace tapegrove {
namespace {

using testkit::errorOf;
using testkit::randomTakePayload;
using testkit::SongBuilder;
using testkit::SyntheticSong;
using testkit::takeEvent;
using testkit::takeName;
using testkit::trackWith;

TEST(RenderScratch, HandsOutOnlyWhatNobodyHoldsAndReusesTheRest)
{
    RenderScratch scratch;
    LargeBufferRef first = scratch.take(1000);
    LargeBufferRef second = scratch.take(1000);
    EXPECT_NE(first->data(), second->data());

    char* const released = first->data();
    LargeBufferRef copy = first; // a copy of a rendering still holds it
    first.reset();
    LargeBufferRef third = scratch.take(1000);
    EXPECT_NE(third->data(), released);
    EXPECT_NE(third->data(), second->data());
    copy.reset();
    EXPECT_EQ(scratch.take(1000)->data(), released);
}

TEST(RenderScratch, ChoosesTheSmallestFreeBufferThatFitsAndKeepsNoIdleOnes)
{
    struct Case {
        std::vector<std::size_t> kept; // free buffers, in this order
        std::size_t request;
        int reused;            // index into kept, or -1 for a new buffer
        std::size_t keptAfter; // bytes the pool holds afterwards
    };
    const std::vector<Case> cases = {
        {{1000}, 1000, 0, 1000},
        {{1000}, 500, 0, 1000},              // half of it still used
        {{1000}, 499, -1, 499},              // would leave more than half idle: the free one goes
        {{1000}, 1001, -1, 1001},            // too small: it goes before the new one comes
        {{3000, 1200, 1100}, 1100, 2, 5300}, // exact fit
        {{3000, 1200}, 1100, 1, 4200},
        {{8 << 20, 5 << 20}, 6 << 20, 0, 13 << 20}, // mapped buffers alike
    };
    for (std::size_t row = 0; row < cases.size(); ++row) {
        const Case& c = cases[row];
        RenderScratch scratch;
        std::vector<char*> places;
        {
            std::vector<LargeBufferRef> held;
            for (const std::size_t size : c.kept)
                held.push_back(scratch.take(size));
            for (const LargeBufferRef& buffer : held)
                places.push_back(buffer->data());
        }
        const LargeBufferRef taken = scratch.take(c.request);
        EXPECT_GE(taken->size(), c.request) << row;
        if (c.reused >= 0) {
            EXPECT_EQ(taken->data(), places[static_cast<std::size_t>(c.reused)]) << row;
        }
        EXPECT_EQ(scratch.keptBytes(), c.keptAfter) << row;
    }
}

// Renderings made one after another through one scratch, as an export run
// makes them, against what each must hold on its own: a reused buffer holds
// the last rendering's audio, and none of it may show through.
class ScratchRenderingTest : public ::testing::TestWithParam<int> {
protected:
    int width() const { return GetParam() == 5 ? 3 : 2; }
    QByteArray silence(std::int64_t count) const { return QByteArray(count * width(), '\0'); }
    QByteArray samples(const SyntheticSong& s, int take, std::int64_t from, std::int64_t count) const
    {
        return s.decodedTake(takeName(take)).mid(from * width(), count * width());
    }
};

TEST_P(ScratchRenderingTest, NothingOfAnEarlierRenderingShowsThrough)
{
    const SyntheticSong s = SongBuilder(static_cast<std::uint8_t>(GetParam()))
                                .take(1, randomTakePayload(2, 31))
                                .take(2, randomTakePayload(1, 32))
                                .take(3, randomTakePayload(1, 33))
                                .build();
    // Take 3's record claims more than the image holds: reading it fails.
    MusicProject cut = s.project;
    cut.takes[takeName(3)].size = 40 * 32768;
    RenderScratch scratch;
    const auto render = [&](const MusicProject& project, const AudioTrack& track, std::int64_t origin,
                            std::int64_t frames) {
        return AudioExporter::renderMono(*s.image, project, track, origin, frames, {}, &scratch);
    };

    // Fills its whole buffer with take 1's audio, decoded straight into place.
    const char* reused = nullptr;
    {
        const RenderedTrack loud = render(s.project, trackWith({takeEvent(0, 40000, 0, 1)}), 0, 40000);
        ASSERT_EQ(loud.pcm().toByteArray(), samples(s, 1, 0, 40000));
        reused = loud.data();
    }

    // A shorter rendering with gaps, a copied event and a missing take, in
    // the memory the loud one filled, holds only its own audio and silence.
    {
        const AudioTrack shorter =
            trackWith({takeEvent(100, 600, 50, 2), takeEvent(20000, 20500, 0, 1), takeEvent(21000, 21100, 0, 9)});
        const RenderedTrack rendered = render(s.project, shorter, 0, 22000);
        EXPECT_EQ(rendered.data(), reused);
        EXPECT_EQ(rendered.pcm().toByteArray(),
                  silence(100) + samples(s, 2, 50, 500) + silence(19400) + samples(s, 1, 0, 500) + silence(1500));
    }

    // A rendering that fails after writing part of its buffer leaves nothing
    // behind for the next one.
    const AudioTrack failing = trackWith({takeEvent(0, 30000, 0, 1), takeEvent(30000, 30010, 0, 3)});
    EXPECT_EQ(errorOf([&] { render(cut, failing, 0, 30010); }), QStringLiteral("Registro truncado: TAKE0003."));
    const RenderedTrack after = render(cut, trackWith({takeEvent(25000, 25500, 0, 2)}), 0, 25500);
    EXPECT_EQ(after.data(), reused);
    const QByteArray afterAudio = silence(25000) + samples(s, 2, 0, 500);
    EXPECT_EQ(after.pcm().toByteArray(), afterAudio);

    // While that rendering is held (the left channel of a pair), the next one
    // gets other memory and the held one keeps its audio.
    const RenderedTrack window = render(s.project, trackWith({takeEvent(9000, 9100, 0, 2)}), 5000, 21000);
    EXPECT_NE(window.data(), after.data());
    EXPECT_EQ(window.pcm().toByteArray(), silence(4000) + samples(s, 2, 0, 100) + silence(16900));
    EXPECT_EQ(after.pcm().toByteArray(), afterAudio);
}

INSTANTIATE_TEST_SUITE_P(Modes, ScratchRenderingTest, ::testing::Values(0, 1, 5),
                         [](const ::testing::TestParamInfo<int>& info) {
                             return info.param == 0 ? "MT1" : info.param == 1 ? "MT2" : "MTP";
                         });

} // namespace
} // namespace tapegrove

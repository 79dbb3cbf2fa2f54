/*
 * Checks MixerBlocks::fill, which writes one block of song frames from an outgoing source and an
 * incoming one, crossfading over the first `fade` frames and giving silence where a source is null
 * or has no audio. The tests cover in-memory sources at the edges of their stretch, file sources
 * cut short after opening, and a bit-for-bit comparison with the per-sample formula. The helper
 * `filled` guards every call for writes past the block or the scratch buffer.
 */
#include "playback/mixer_blocks.h"

#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <algorithm>
#include <bit>
#include <memory>
#include <random>
#include <vector>

namespace tapegrove {
namespace {

// An in-memory source over `samples` placed from song frame `origin`. The shared vector is the
// owner, so the returned audio keeps the samples alive after the local goes away.
CachedMixAudio audioOf(std::int64_t origin, std::vector<float> samples)
{
    auto owner = std::make_shared<std::vector<float>>(std::move(samples));
    MixerCacheEntry entry;
    entry.origin = origin;
    entry.frames = std::int64_t(owner->size());
    return CachedMixAudio(entry, owner, owner->data(), std::int64_t(owner->size()));
}

std::vector<float> filled(std::int64_t frames, std::int64_t start, const CachedMixAudio* old,
                          const CachedMixAudio* next, std::int64_t fade)
{
    // One frame more than asked for, set to 42, so a write past the block shows up as a changed
    // last element.
    std::vector<float> out(std::size_t(frames) + 1, 42.0f);
    // Scratch gets `fade` clamped to [0, frames] floats plus one sentinel. This means fill may use
    // no more scratch than the shorter of the fade and the block.
    std::vector<float> scratch(std::size_t(std::clamp<std::int64_t>(fade, 0, frames)) + 1, 42.0f);
    const MixerBlocks::Unreadable unreadable =
        MixerBlocks::fill(out.data(), frames, start, old, next, fade, scratch.data());
    // In-memory sources are never unreadable, so neither flag may be set here.
    EXPECT_FALSE(unreadable.previous || unreadable.next);
    EXPECT_EQ(out.back(), 42.0f) << "wrote past the block";
    EXPECT_EQ(scratch.back(), 42.0f) << "wrote past the scratch";
    // Drops the sentinel so callers compare against exactly `frames` values.
    out.pop_back();
    return out;
}

TEST(MixerBlocks, EdgesOfTheCachedStretchAndTheFades)
{
    const CachedMixAudio ones = audioOf(0, std::vector<float>(100, 1.0f));
    const CachedMixAudio zeros = audioOf(0, std::vector<float>(100, 0.0f));
    const CachedMixAudio twos = audioOf(0, std::vector<float>(100, 2.0f));
    std::vector<float> ramp(30);
    for (std::size_t i = 0; i < ramp.size(); ++i)
        ramp[i] = float(i + 1);
    // Frames 1000 to 1029 hold 1 to 30, so a frame's value is its distance from 999.
    const CachedMixAudio late = audioOf(1000, ramp);

    struct Case {
        const char* name;
        std::int64_t frames, start;
        const CachedMixAudio* old;
        const CachedMixAudio* next;
        std::int64_t fade;
        std::vector<float> expected;
    };
    // A fade weights the incoming source by x = (i + 1) / fade and the outgoing one by 1 - x. For
    // the linear crossfade with fade 4, x is 0.25, 0.5, 0.75, 1, and after the fade only the
    // incoming source plays. Across the end, start 1028 reads indices 28 and 29 (values 29 and
    // 30), then silence. A negative fade acts as no fade.
    const std::vector<Case> cases = {
        {"no audio, no fade", 4, 0, nullptr, nullptr, 0, {0, 0, 0, 0}},
        {"block before the start", 4, 990, nullptr, &late, 0, {0, 0, 0, 0}},
        {"block across the start", 4, 998, nullptr, &late, 0, {0, 0, 1, 2}},
        {"block across the end", 4, 1028, nullptr, &late, 0, {29, 30, 0, 0}},
        {"block past the end", 3, 5000, nullptr, &late, 0, {0, 0, 0}},
        {"linear crossfade", 6, 0, &zeros, &ones, 4, {0.25f, 0.5f, 0.75f, 1, 1, 1}},
        {"fade in from silence", 5, 0, nullptr, &twos, 4, {0.5f, 1, 1.5f, 2, 2}},
        {"fade out to silence", 5, 0, &twos, nullptr, 4, {1.5f, 1, 0.5f, 0, 0}},
        {"fade longer than the block", 2, 0, &zeros, &ones, 4, {0.25f, 0.5f}},
        {"negative fade", 2, 0, &zeros, &ones, -3, {1, 1}},
        {"nothing to write", 0, 0, &zeros, &ones, 4, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(filled(c.frames, c.start, c.old, c.next, c.fade), c.expected);
    }
    // Twenty frames from 990 over audio starting at 1000.
    const std::vector<float> across = filled(20, 990, nullptr, &late, 0);
    EXPECT_EQ(across[9], 0.0f);
    EXPECT_EQ(across[10], 1.0f);
}

// A source whose file stops giving its samples counts as silence, and only a
// source actually read is named: the one faded out is read over the fade only.
TEST(MixerBlocks, ASourceItsFileNoLongerGivesIsSilenceAndNamed)
{
    const struct {
        const char* name;
        bool cutOld, cutNext;
        std::int64_t fade;
        std::vector<float> expected;
        bool previous, next;
    } cases[] = {
        {"nothing cut", false, false, 4, {1.25f, 1.5f, 1.75f, 2, 2, 2}, false, false},
        {"the V-Track faded in", false, true, 4, {0.75f, 0.5f, 0.25f, 0, 0, 0}, false, true},
        {"the V-Track faded out", true, false, 4, {0.5f, 1, 1.5f, 2, 2, 2}, true, false},
        {"both", true, true, 4, {0, 0, 0, 0, 0, 0}, true, true},
        {"the old V-Track without a fade", true, false, 0, {2, 2, 2, 2, 2, 2}, false, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        QTemporaryDir dir;
        const auto opened = [&](const char* name, float value) {
            const QString path = dir.filePath(QString::fromLatin1(name));
            const std::vector<float> samples(100, value);
            QFile file(path);
            EXPECT_TRUE(file.open(QIODevice::WriteOnly));
            file.write(reinterpret_cast<const char*>(samples.data()), qint64(samples.size() * sizeof(float)));
            file.close();
            MixerCacheEntry entry;
            entry.frames = std::int64_t(samples.size());
            return CachedMixAudio::open(entry, path).value();
        };
        const CachedMixAudio old = opened("old.f32", 1.0f);
        const CachedMixAudio next = opened("next.f32", 2.0f);
        // Cut short after they were opened.
        EXPECT_TRUE(!c.cutOld || QFile::resize(dir.filePath(QStringLiteral("old.f32")), 0));
        EXPECT_TRUE(!c.cutNext || QFile::resize(dir.filePath(QStringLiteral("next.f32")), 0));
        std::vector<float> out(6, 42.0f);
        std::vector<float> scratch(6, 42.0f);
        const MixerBlocks::Unreadable unreadable =
            MixerBlocks::fill(out.data(), 6, 10, &old, &next, c.fade, scratch.data());
        EXPECT_EQ(out, c.expected);
        EXPECT_EQ(unreadable.previous, c.previous);
        EXPECT_EQ(unreadable.next, c.next);
    }
}

// The same per-sample formula in single precision, bit for bit, on noise.
TEST(MixerBlocks, BitExactAgainstTheSampleFormula)
{
    // A fixed seed keeps the noise, and so any failing sample, the same on every run.
    std::mt19937 random(5);
    std::uniform_real_distribution<float> noise(-1.0f, 1.0f);
    std::vector<float> a(5000), b(4000);
    for (float& x : a)
        x = noise(random);
    for (float& x : b)
        x = noise(random);
    const CachedMixAudio old = audioOf(100, a);
    const CachedMixAudio next = audioOf(700, b);
    // Old covers frames [100, 5100) and next covers [700, 4700). The block [500, 1524) therefore
    // begins 200 frames before next has audio, and the fades range from none to the whole block.
    for (const std::int64_t fade : {0, 1, 661, 720, 1024}) {
        SCOPED_TRACE(fade);
        const std::int64_t start = 500;
        const std::vector<float> out = filled(1024, start, &old, &next, fade);
        for (std::int64_t i = 0; i < 1024; ++i) {
            const float n = next.sample(start + i);
            // `volatile` forces each product and the sum to be rounded to float on its own, so the
            // reference cannot be computed fused or at higher precision.
            volatile float expected = n;
            if (i < fade) {
                const float o = old.sample(start + i);
                volatile float x = float(i + 1) / float(fade);
                volatile float p = x * n;
                volatile float q = (1.0f - x) * o;
                expected = p + q;
            }
            ASSERT_EQ(std::bit_cast<std::uint32_t>(out[std::size_t(i)]), std::bit_cast<std::uint32_t>(float(expected)))
                << "sample " << i;
        }
        // A second fill of the same block must give identical output.
        EXPECT_EQ(out, filled(1024, start, &old, &next, fade));
    }
}

} // namespace
} // namespace tapegrove

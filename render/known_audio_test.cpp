// Renders of takes of known audio, built with the test encoder: where a click
// lands in an exported WAV, and how a loud group mix is brought down.

#include "render/audio_exporter.h"
#include "render/track_decoder.h"

#include "testing/rdac_encoder.h"
#include "testing/synthetic_song.h"
#include "testing/wav_probe.h"

#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <numbers>

namespace tapegrove {
namespace {

using testkit::RdacEncoder;
using testkit::SongBuilder;
using testkit::StoredEvent;

std::int32_t sampleAt(const QByteArray& pcm, std::int64_t i, int width)
{
    const auto* b = reinterpret_cast<const std::uint8_t*>(pcm.constData()) + i * width;
    std::int32_t value = width == 3 ? (b[0] | b[1] << 8 | b[2] << 16) : (b[0] | b[1] << 8);
    const std::int32_t signBit = width == 3 ? 0x800000 : 0x8000;
    return (value & signBit) ? value - 2 * signBit : value;
}

TEST(KnownAudioTest, ClickLandsOnItsTimelineSample)
{
    for (const int mode : {RdacEncoder::kMt1, RdacEncoder::kMt2, RdacEncoder::kMtp}) {
        // Depth 0 stores every sample on its own, within one step.
        const RdacEncoder encoder(mode, 30);
        const int width = mode == RdacEncoder::kMtp ? 3 : 2;
        const std::int32_t click = mode == RdacEncoder::kMtp ? 5000000 : 20000;
        std::vector<std::int32_t> samples(4000, 0);
        samples[1000] = click;
        // Timeline [1600, 4800) plays the take from its sample 16.
        const testkit::SyntheticSong song = SongBuilder(static_cast<std::uint8_t>(mode))
                                                .take(1, encoder.take(samples))
                                                .event(StoredEvent{1, 1, 100, 300, 1, 1})
                                                .build();
        QTemporaryDir dir;
        const QString wav =
            AudioExporter::exportTrack(*song.image, song.project, song.project.tracks.at(0), dir.path(), true);
        const testkit::WavReport report = testkit::inspectWav(wav);
        ASSERT_TRUE(report.ok) << report.error.toStdString();
        ASSERT_EQ(report.frames, 4800);
        // The click sits at take sample 1000: timeline 1600 - 16 + 1000.
        const std::int64_t at = 1600 - 16 + 1000;
        EXPECT_NEAR(sampleAt(report.frameBytes, at, width), click, encoder.step()) << mode;
        for (std::int64_t i = 0; i < 4800; ++i) {
            if (i != at) {
                ASSERT_LE(std::abs(sampleAt(report.frameBytes, i, width)), encoder.step()) << mode << " " << i;
            }
        }
        for (std::int64_t i = 0; i < 1600; ++i)
            ASSERT_EQ(sampleAt(report.frameBytes, i, width), 0) << "leading silence " << i;
    }
}

TEST(KnownAudioTest, LoudGroupIsScaledToTheCeiling)
{
    // Two tracks of the same sine at 0.75 of full scale: their sum peaks near 1.5.
    const RdacEncoder encoder(RdacEncoder::kMt1, 30);
    std::vector<std::int32_t> sine(4800);
    for (std::size_t i = 0; i < sine.size(); ++i)
        sine[i] =
            static_cast<std::int32_t>(std::lround(0.75 * 32767 * std::sin(2 * std::numbers::pi * 440 * i / 48000.0)));
    const testkit::SyntheticSong song = SongBuilder(0)
                                            .take(1, encoder.take(sine))
                                            .event(StoredEvent{1, 1, 0, 300, 0, 1})
                                            .event(StoredEvent{2, 1, 0, 300, 0, 1})
                                            .build();
    QTemporaryDir dir;
    const auto [path, origin] = TrackDecoder::renderMix(*song.image, song.project, song.project.tracks, dir.path());
    EXPECT_EQ(origin, 0);
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    const QByteArray bytes = file.readAll().mid(44);
    ASSERT_EQ(bytes.size(), 4800 * 4);
    std::vector<float> mix(4800);
    std::memcpy(mix.data(), bytes.constData(), bytes.size());
    float peak = 0;
    for (const float sample : mix)
        peak = std::max(peak, std::fabs(sample));
    EXPECT_NEAR(peak, 0.98f, 1e-6f);
    const float step = static_cast<float>(encoder.step()) / 32768.0f;
    for (std::size_t i = 0; i < mix.size(); ++i) {
        const float original = 2.0f * static_cast<float>(sine[i]) / 32768.0f;
        ASSERT_NEAR(mix[i], original * 0.98f / 1.5f, 2 * step) << i;
    }
}

} // namespace
} // namespace tapegrove

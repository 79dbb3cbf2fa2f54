#include "render/track_decoder.h"

#include "base/errors.h"
#include "testing/damaged_backups.h"
#include "testing/error_text.h"
#include "testing/synthetic_song.h"
#include "testing/wav_probe.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>

namespace tapegrove {
namespace {

using testkit::errorOf;
using testkit::randomTakePayload;
using testkit::SongBuilder;
using testkit::SyntheticSong;
using testkit::takeName;
using testkit::trackWith;

struct FloatWav {
    QByteArray header;
    std::vector<float> samples;
};

FloatWav readFloatWav(const QString& path)
{
    QFile file(path);
    EXPECT_TRUE(file.open(QIODevice::ReadOnly));
    const QByteArray bytes = file.readAll();
    FloatWav wav{bytes.left(44), std::vector<float>(static_cast<std::size_t>((bytes.size() - 44) / 4))};
    std::memcpy(wav.samples.data(), bytes.constData() + 44, wav.samples.size() * 4);
    return wav;
}

class GroupMixTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        m_song = SongBuilder(0, 2).take(1, randomTakePayload(1, 41)).take(2, randomTakePayload(1, 42)).build();
    }
    // The plain sum of the tracks' samples over [origin, origin + frames).
    std::vector<float> sum(const std::vector<AudioTrack>& tracks, std::int64_t origin, std::int64_t frames) const
    {
        std::vector<float> mix(static_cast<std::size_t>(frames), 0.0f);
        for (const AudioTrack& track : tracks)
            TrackDecoder::samples(*m_song.image, m_song.project, track, origin, frames, mix);
        return mix;
    }

    SyntheticSong m_song;
    QTemporaryDir m_dir;
};

TEST_F(GroupMixTest, LoudSumsAreScaledToTheCeiling)
{
    // Tracks starting at 5 s and 7 s (32 kHz): the file starts at 5 s.
    const std::vector<AudioTrack> tracks{trackWith({AudioEvent{160000, 180000, 0, takeName(1)}}, 1),
                                         trackWith({AudioEvent{224000, 250000, 0, takeName(2)}}, 2),
                                         trackWith({AudioEvent{170000, 178000, 100, takeName(2)}}, 3)};
    const auto [path, origin] = TrackDecoder::renderMix(*m_song.image, m_song.project, tracks, m_dir.path());
    EXPECT_EQ(path, QDir(m_dir.path()).filePath(QStringLiteral("grupo.wav")));
    EXPECT_EQ(origin, 5 * 32000);

    std::vector<float> expected = sum(tracks, 160000, 90000);
    float peak = 0;
    for (const float sample : expected)
        peak = std::max(peak, std::fabs(sample));
    ASSERT_GT(peak, 0.98f);
    const float gain = 0.98f / peak;
    for (float& sample : expected)
        sample *= gain;
    const FloatWav wav = readFloatWav(path);
    EXPECT_EQ(wav.samples, expected);

    const QByteArray header = QByteArray("RIFF") + QByteArray::fromHex("647e0500") + "WAVEfmt "
                              + QByteArray::fromHex(
                                  "10000000"
                                  "0300"
                                  "0100"
                                  "007d0000"
                                  "00f40100"
                                  "0400"
                                  "2000")
                              + "data" + QByteArray::fromHex("407e0500");
    EXPECT_EQ(wav.header, header);
    const testkit::WavReport report = testkit::inspectWav(path);
    // Python's wave module reads integer PCM only; soxi reads the float file.
    EXPECT_EQ(report.soxiSamples, 90000);
    EXPECT_EQ(report.soxiRate, 32000);
    EXPECT_EQ(report.soxiBits, 32);
    EXPECT_EQ(report.soxiEncoding, QStringLiteral("Floating Point PCM"));
}

TEST_F(GroupMixTest, QuietMixesAreNotRaised)
{
    // Two samples of take 1 whose sum stays below half scale.
    const QByteArray take = m_song.decodedTake(takeName(1));
    std::int64_t quiet = 0;
    const auto sampleAt = [&](std::int64_t i) {
        return static_cast<std::int16_t>(static_cast<std::uint8_t>(take[i * 2])
                                         | static_cast<std::uint8_t>(take[i * 2 + 1]) << 8);
    };
    while (sampleAt(quiet) == 0 || std::abs(sampleAt(quiet)) > 8000 || sampleAt(quiet + 1) == 0
           || std::abs(sampleAt(quiet + 1)) > 8000)
        ++quiet;
    const std::vector<AudioTrack> tracks{trackWith({AudioEvent{1000, 1002, quiet, takeName(1)}}, 1)};
    const auto [path, origin] = TrackDecoder::renderMix(*m_song.image, m_song.project, tracks, m_dir.path());
    EXPECT_EQ(origin, 1000);
    EXPECT_EQ(readFloatWav(path).samples, (std::vector<float>{static_cast<float>(sampleAt(quiet)) / 32768.0f,
                                                              static_cast<float>(sampleAt(quiet + 1)) / 32768.0f}));
}

TEST_F(GroupMixTest, SilentGroupsAndErrors)
{
    // Every event on a missing take: a file of zeros, replacing the last one.
    const std::vector<AudioTrack> silent{trackWith({AudioEvent{100, 1100, 0, takeName(9)}}, 1)};
    const auto [path, origin] = TrackDecoder::renderMix(*m_song.image, m_song.project, silent, m_dir.path());
    TrackDecoder::renderMix(*m_song.image, m_song.project, silent, m_dir.path());
    EXPECT_EQ(origin, 100);
    EXPECT_EQ(readFloatWav(path).samples, std::vector<float>(1000, 0.0f));

    EXPECT_EQ(errorOf([&] { TrackDecoder::renderMix(*m_song.image, m_song.project, {}, m_dir.path()); }),
              QStringLiteral("Grupo vazio."));
    const QString tooLong = QStringLiteral("Grupo longo demais para o preview.");
    EXPECT_EQ(
        errorOf([&] { TrackDecoder::renderMix(*m_song.image, m_song.project, {trackWith({}, 1)}, m_dir.path()); }),
        tooLong);
    EXPECT_EQ(errorOf([&] {
                  TrackDecoder::renderMix(*m_song.image, m_song.project,
                                          {trackWith({AudioEvent{0, 1073741759, 0, takeName(9)}}, 1)}, m_dir.path());
              }),
              tooLong);
    MusicProject mode4 = m_song.project;
    mode4.mode = 4;
    EXPECT_EQ(errorOf([&] { TrackDecoder::renderMix(*m_song.image, mode4, silent, m_dir.path()); }),
              QStringLiteral("Modo Não suportado (4) não suportado."));
    EXPECT_THROW(TrackDecoder::renderMix(*m_song.image, m_song.project, silent, m_dir.path(), [] { return true; }),
                 CancellationError);
}

// A span that fits the WAV but not the memory at hand (a long event list from
// a damaged disc) is an ArchiveError the preview player shows, never a
// std::bad_alloc that ends the program.
TEST_F(GroupMixTest, AMixThatCannotBeHeldIsAnError)
{
    if (!testkit::kAddressSpaceLimits)
        GTEST_SKIP() << "the address sanitizer reserves the address space a limit would cap";
    const std::vector<AudioTrack> longGroup{trackWith({AudioEvent{0, 1000000000, 0, takeName(9)}}, 1)};
    const QString outcome = testkit::underMemoryLimit(std::int64_t{1} << 30, [&] {
        return errorOf([&] { TrackDecoder::renderMix(*m_song.image, m_song.project, longGroup, m_dir.path()); });
    });
    EXPECT_EQ(outcome, QStringLiteral("Memória insuficiente para o preview do grupo (1000000000 amostras)."));
}

} // namespace
} // namespace tapegrove

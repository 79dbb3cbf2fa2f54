#include "render/wav_writer.h"

#include "testing/error_text.h"
#include "testing/qt_printers.h"
#include "testing/wav_probe.h"

#include <gtest/gtest.h>

#include <vector>

namespace tapegrove {
namespace {

using testkit::errorOf;
using testkit::littleEndian;

TEST(WavWriterTest, PlainHeaderFields)
{
    struct Case {
        WavWriter::SampleFormat format;
        int channels;
        int rate;
        int bits;
        std::int64_t frames;
        std::uint64_t riffSize;
        std::uint64_t tag;
        std::uint64_t byteRate;
        std::uint64_t blockAlign;
        std::uint64_t dataSize;
    };
    const std::vector<Case> cases = {
        {WavWriter::SampleFormat::Float, 1, 48000, 32, 10, 76, 3, 192000, 4, 40},
        {WavWriter::SampleFormat::Integer, 2, 44100, 16, 3, 48, 1, 176400, 4, 12},
        // 9 data bytes: the RIFF size counts the pad byte that follows them.
        {WavWriter::SampleFormat::Integer, 1, 32000, 24, 3, 46, 1, 96000, 3, 9},
        {WavWriter::SampleFormat::Integer, 2, 48000, 24, 0, 36, 1, 288000, 6, 0},
    };
    for (const Case& c : cases) {
        const QByteArray header = WavWriter::plainHeader(c.format, c.channels, c.rate, c.bits, c.frames);
        ASSERT_EQ(header.size(), 44);
        EXPECT_EQ(header.left(4), "RIFF");
        EXPECT_EQ(littleEndian(header, 4, 4), c.riffSize);
        EXPECT_EQ(header.mid(8, 8), "WAVEfmt ");
        EXPECT_EQ(littleEndian(header, 16, 4), 16u);
        EXPECT_EQ(littleEndian(header, 20, 2), c.tag);
        EXPECT_EQ(littleEndian(header, 22, 2), static_cast<std::uint64_t>(c.channels));
        EXPECT_EQ(littleEndian(header, 24, 4), static_cast<std::uint64_t>(c.rate));
        EXPECT_EQ(littleEndian(header, 28, 4), c.byteRate);
        EXPECT_EQ(littleEndian(header, 32, 2), c.blockAlign);
        EXPECT_EQ(littleEndian(header, 34, 2), static_cast<std::uint64_t>(c.bits));
        EXPECT_EQ(header.mid(36, 4), "data");
        EXPECT_EQ(littleEndian(header, 40, 4), c.dataSize);
    }
}

TEST(WavWriterTest, RefusesDataBeyondTheRiffLimit)
{
    const QString limit = QStringLiteral("WAV ultrapassa o limite RIFF de 4 GB.");
    // The group mix's longest span, 1,073,741,758 float frames, fits; the RIFF
    // size reaches 2^32 − 1 at 1,073,741,814 frames.
    EXPECT_EQ(errorOf([] { WavWriter::plainHeader(WavWriter::SampleFormat::Float, 1, 48000, 32, 1073741814); }),
              QString());
    EXPECT_EQ(errorOf([] { WavWriter::plainHeader(WavWriter::SampleFormat::Float, 1, 48000, 32, 1073741815); }), limit);
    EXPECT_EQ(errorOf([] { WavWriter::plainHeader(WavWriter::SampleFormat::Integer, 2, 48000, 24, INT64_MAX / 2); }),
              limit);
    EXPECT_EQ(errorOf([] { WavWriter::plainHeader(WavWriter::SampleFormat::Integer, 1, 48000, 12, 1); }),
              QStringLiteral("Formato de WAV inválido."));
}

} // namespace
} // namespace tapegrove

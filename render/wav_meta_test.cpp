#include "render/wav_meta.h"

#include "base/errors.h"
#include "testing/wav_probe.h"

#include <QDate>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <cstring>

namespace tapegrove {
namespace {

using testkit::littleEndian;

std::uint64_t field(const QByteArray& bytes, qsizetype offset, int width)
{
    return littleEndian(bytes, offset, width);
}

float floatAt(const QByteArray& bytes, qsizetype offset)
{
    const auto bits = static_cast<std::uint32_t>(field(bytes, offset, 4));
    float value;
    std::memcpy(&value, &bits, sizeof value);
    return value;
}

TempoCandidate tempo(int bpmTenths, int beatCode)
{
    TempoCandidate candidate;
    candidate.bpmTenths = bpmTenths;
    candidate.beatCode = beatCode;
    return candidate;
}

TEST(WavMetaTest, LayoutWithoutTempo)
{
    const QByteArray header = WavMeta::header(1, 44100, 3, 1000, 1000000, QStringLiteral("Demo"), std::nullopt);
    ASSERT_EQ(header.size(), 654);
    EXPECT_EQ(header.mid(0, 4), QByteArray("RIFF"));
    EXPECT_EQ(field(header, 4, 4), 646u + 3000u);
    EXPECT_EQ(header.mid(8, 8), QByteArray("WAVEfmt "));
    EXPECT_EQ(field(header, 16, 4), 16u);
    EXPECT_EQ(field(header, 20, 2), 1u); // integer PCM even at 24 bits
    EXPECT_EQ(field(header, 22, 2), 1u);
    EXPECT_EQ(field(header, 24, 4), 44100u);
    EXPECT_EQ(field(header, 28, 4), 132300u);
    EXPECT_EQ(field(header, 32, 2), 3u);
    EXPECT_EQ(field(header, 34, 2), 24u);
    EXPECT_EQ(header.mid(36, 4), QByteArray("bext"));
    EXPECT_EQ(field(header, 40, 4), 602u);
    EXPECT_EQ(header.mid(44, 4), QByteArray("Demo"));
    EXPECT_EQ(header.mid(48, 252), QByteArray(252, '\0'));
    EXPECT_EQ(header.mid(300, 32), QByteArray("Tapegrove").leftJustified(32, '\0'));
    EXPECT_EQ(header.mid(332, 32), QByteArray("Roland VS-1680").leftJustified(32, '\0'));
    // Date and time of now, in the local zone.
    const QDate written = QDate::fromString(QString::fromLatin1(header.mid(364, 10)), QStringLiteral("yyyy-MM-dd"));
    EXPECT_TRUE(written.isValid());
    EXPECT_LE(std::abs(written.daysTo(QDate::currentDate())), 1);
    EXPECT_TRUE(QTime::fromString(QString::fromLatin1(header.mid(374, 8)), QStringLiteral("HH:mm:ss")).isValid());
    EXPECT_EQ(header.mid(382, 8), QByteArray::fromHex("40420f0000000000"));
    EXPECT_EQ(field(header, 390, 2), 1u);
    EXPECT_EQ(header.mid(392, 254), QByteArray(254, '\0'));
    EXPECT_EQ(header.mid(646, 4), QByteArray("data"));
    EXPECT_EQ(field(header, 650, 4), 3000u);
}

TEST(WavMetaTest, AcidChunkAndBeatCount)
{
    const struct {
        std::int64_t frames;
        TempoCandidate tempo;
        std::uint32_t beats;
    } cases[] = {
        {96000, tempo(1200, 19), 4},  // 120 BPM, 4/4
        {96000, tempo(1200, 29), 2},  // 6/8
        {95875, tempo(1200, 19), 3},  // 3.99 beats truncate toward zero
        {191760, tempo(1200, 19), 7}, // 7.99
        {48000, tempo(925, 18), 1},   // 92.5 BPM, 3/4
    };
    for (const auto& c : cases) {
        const QByteArray header = WavMeta::header(2, 48000, 2, c.frames, 0, QString(), c.tempo);
        ASSERT_EQ(header.size(), 686);
        EXPECT_EQ(field(header, 4, 4), 678u + 4u * c.frames);
        EXPECT_EQ(field(header, 28, 4), 4u * 48000u);
        EXPECT_EQ(field(header, 32, 2), 4u);
        EXPECT_EQ(header.mid(646, 4), QByteArray("acid"));
        EXPECT_EQ(field(header, 650, 4), 24u);
        EXPECT_EQ(field(header, 654, 4), 0u);
        EXPECT_EQ(field(header, 658, 2), 60u);
        EXPECT_EQ(field(header, 660, 2), 0x8000u);
        EXPECT_EQ(floatAt(header, 662), 0.0f);
        EXPECT_EQ(field(header, 666, 4), c.beats) << c.frames;
        EXPECT_EQ(field(header, 670, 2), static_cast<std::uint64_t>(c.tempo.denominator()));
        EXPECT_EQ(field(header, 672, 2), static_cast<std::uint64_t>(c.tempo.numerator()));
        EXPECT_EQ(floatAt(header, 674), static_cast<float>(c.tempo.bpm()));
        EXPECT_EQ(header.mid(678, 4), QByteArray("data"));
        EXPECT_EQ(field(header, 682, 4), 4u * c.frames);
    }
    // A denominator of 2^64 reads as 0 and makes the beat count infinite.
    EXPECT_THROW(WavMeta::header(1, 48000, 2, 100, 0, QString(), tempo(1200, 64 << 3)), ArchiveError);
}

TEST(WavMetaTest, DescriptionIsCutToItsUtf8Field)
{
    const QString longText = QString(255, QLatin1Char('a')) + QStringLiteral("ção");
    const QByteArray header = WavMeta::header(1, 48000, 2, 0, 0, longText, std::nullopt);
    // 255 bytes of "a" and the first byte of "ç": the cut falls inside the character.
    EXPECT_EQ(header.mid(44, 256), QByteArray(255, 'a') + QByteArray("\xc3"));
    EXPECT_EQ(header.mid(300, 9), QByteArray("Tapegrove"));

    const QByteArray exact = WavMeta::header(1, 48000, 2, 0, 0, QString(256, QLatin1Char('b')), std::nullopt);
    EXPECT_EQ(exact.mid(44, 256), QByteArray(256, 'b'));
    EXPECT_EQ(exact.at(300), 'T'); // no terminator

    const QByteArray shortOne = WavMeta::header(1, 48000, 2, 0, 0, QStringLiteral("0123456789"), std::nullopt);
    EXPECT_EQ(shortOne.mid(54, 246), QByteArray(246, '\0'));
}

TEST(WavMetaTest, IndependentReadersAcceptTheHeader)
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("x.wav"));
    QByteArray samples;
    for (int i = 0; i < 300; ++i)
        samples.append(static_cast<char>(i * 7));
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(WavMeta::header(2, 32000, 3, 50, 0, QStringLiteral("Teste"), tempo(1000, 18)));
    file.write(samples);
    file.close();

    const testkit::WavReport report = testkit::inspectWav(path);
    ASSERT_TRUE(report.ok) << report.error.toStdString();
    EXPECT_EQ(report.chunkOrder, (QStringList{QStringLiteral("fmt "), QStringLiteral("bext"), QStringLiteral("acid"),
                                              QStringLiteral("data")}));
    EXPECT_EQ(report.channels, 2);
    EXPECT_EQ(report.sampleRate, 32000);
    EXPECT_EQ(report.sampleWidth, 3);
    EXPECT_EQ(report.frames, 50);
    EXPECT_EQ(report.frameBytes, samples);
    EXPECT_EQ(report.soxiChannels, 2);
    EXPECT_EQ(report.soxiRate, 32000);
    EXPECT_EQ(report.soxiBits, 24);
    EXPECT_EQ(report.soxiSamples, 50);
    EXPECT_EQ(report.chunks.value(QStringLiteral("bext")).size(), 602);
}

} // namespace
} // namespace tapegrove

#include "render/wav_reader.h"

#include "base/exclusive_file.h"
#include "render/wav_meta.h"
#include "render/wav_writer.h"
#include "testing/error_text.h"
#include "testing/qt_printers.h"
#include "testing/wav_probe.h"

#include <QBuffer>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QtEndian>

#include <gtest/gtest.h>

#include <vector>

namespace tapegrove {
namespace {

using testkit::errorOf;

QByteArray le16(std::uint32_t value)
{
    char raw[2];
    qToLittleEndian(static_cast<quint16>(value), raw);
    return QByteArray(raw, 2);
}

QByteArray le32(std::uint64_t value)
{
    char raw[4];
    qToLittleEndian(static_cast<quint32>(value), raw);
    return QByteArray(raw, 4);
}

QByteArray chunk(const char* id, const QByteArray& body, bool pad = true)
{
    QByteArray bytes = QByteArray(id, 4) + le32(static_cast<std::uint64_t>(body.size())) + body;
    if (pad && body.size() % 2)
        bytes.append('\0');
    return bytes;
}

QByteArray fmtBody(int tag, int channels, int rate, int bits, int blockAlign = -1)
{
    if (blockAlign < 0)
        blockAlign = channels * bits / 8;
    return le16(tag) + le16(channels) + le32(rate) + le32(rate * blockAlign) + le16(blockAlign) + le16(bits);
}

const QByteArray kPcmGuid = QByteArray::fromHex("0100000000001000800000aa00389b71");
const QByteArray kFloatGuid = QByteArray::fromHex("0300000000001000800000aa00389b71");

QByteArray extensibleBody(int channels, int rate, int bits, int validBits, const QByteArray& guid)
{
    return fmtBody(0xFFFE, channels, rate, bits) + le16(22) + le16(validBits) + le32(channels == 1 ? 4 : 3) + guid;
}

QByteArray riff(const QByteArray& chunks)
{
    return "RIFF" + le32(static_cast<std::uint64_t>(chunks.size()) + 4) + "WAVE" + chunks;
}

const QByteArray kFmt16Mono = chunk("fmt ", fmtBody(1, 1, 48000, 16));
const QByteArray kData4Frames = chunk("data", QByteArray::fromHex("0000ff7f0080fe01"));

std::unique_ptr<WavReader> readerOf(const QByteArray& bytes)
{
    auto buffer = std::make_unique<QBuffer>();
    buffer->setData(bytes);
    buffer->open(QIODevice::ReadOnly);
    return std::make_unique<WavReader>(std::move(buffer), QStringLiteral("t.wav"));
}

QString refusal(const QByteArray& bytes)
{
    return errorOf([&] { readerOf(bytes); });
}

TEST(WavReaderTest, RefusesTruncatedAndHostileHeaders)
{
    QByteArray riffTooLong = riff(kFmt16Mono + kData4Frames);
    riffTooLong.replace(4, 4, le32(static_cast<std::uint64_t>(riffTooLong.size())));
    QByteArray hugeData = riff(kFmt16Mono + "data" + le32(0xFFFFFFFF) + QByteArray(8, '\0'));
    QByteArray truncated = riff(kFmt16Mono + kData4Frames);
    truncated.chop(1);

    struct Case {
        const char* name;
        QByteArray bytes;
        const char* reason;
    };
    const std::vector<Case> cases = {
        {"empty", {}, "cabeçalho RIFF incompleto"},
        {"eleven bytes", riff({}).left(11), "cabeçalho RIFF incompleto"},
        {"not RIFF", "RIFX" + riff(kFmt16Mono + kData4Frames).mid(4), "não é um arquivo RIFF/WAVE"},
        {"not WAVE", riff(kFmt16Mono + kData4Frames).replace(8, 4, "AVI "), "não é um arquivo RIFF/WAVE"},
        {"RIFF size past the file", riffTooLong, "tamanho RIFF além do fim do arquivo"},
        {"RIFF size below WAVE", "RIFF" + le32(2) + "WAVE" + kFmt16Mono + kData4Frames,
         "tamanho RIFF além do fim do arquivo"},
        {"file cut inside the data", truncated, "tamanho RIFF além do fim do arquivo"},
        {"data size 4 GiB", hugeData, "bloco além do fim do RIFF"},
        {"chunk size past the RIFF", riff(kFmt16Mono + "LIST" + le32(100) + QByteArray(8, '\0') + kData4Frames),
         "bloco além do fim do RIFF"},
        {"fmt of 15 bytes", riff(chunk("fmt ", fmtBody(1, 1, 48000, 16).left(15)) + kData4Frames),
         "bloco fmt de tamanho inválido"},
        {"fmt of 64 KiB", riff(chunk("fmt ", fmtBody(1, 1, 48000, 16) + QByteArray(65520, '\0')) + kData4Frames),
         "bloco fmt de tamanho inválido"},
        {"8-bit PCM", riff(chunk("fmt ", fmtBody(1, 1, 48000, 8)) + kData4Frames), "formato de amostra não suportado"},
        {"32-bit integer PCM", riff(chunk("fmt ", fmtBody(1, 1, 48000, 32)) + kData4Frames),
         "formato de amostra não suportado"},
        {"64-bit float", riff(chunk("fmt ", fmtBody(3, 1, 48000, 64)) + kData4Frames),
         "formato de amostra não suportado"},
        {"16-bit float", riff(chunk("fmt ", fmtBody(3, 1, 48000, 16)) + kData4Frames),
         "formato de amostra não suportado"},
        {"ADPCM", riff(chunk("fmt ", fmtBody(2, 1, 48000, 16)) + kData4Frames), "formato de amostra não suportado"},
        {"extensible, other sub-format",
         riff(chunk("fmt ", extensibleBody(1, 48000, 16, 16, QByteArray(16, 'x'))) + kData4Frames),
         "formato de amostra não suportado"},
        {"extensible, valid bits differ",
         riff(chunk("fmt ", extensibleBody(1, 48000, 24, 20, kPcmGuid)) + kData4Frames),
         "bloco fmt extensível incompleto"},
        {"extensible, no extension", riff(chunk("fmt ", fmtBody(0xFFFE, 1, 48000, 16) + le16(0)) + kData4Frames),
         "bloco fmt extensível incompleto"},
        {"three channels", riff(chunk("fmt ", fmtBody(1, 3, 48000, 16)) + kData4Frames),
         "número de canais não suportado"},
        {"no channels", riff(chunk("fmt ", fmtBody(1, 0, 48000, 16)) + kData4Frames), "número de canais não suportado"},
        {"rate zero", riff(chunk("fmt ", fmtBody(1, 1, 0, 16)) + kData4Frames), "taxa de amostragem nula"},
        {"block align zero", riff(chunk("fmt ", fmtBody(1, 1, 48000, 16, 0)) + kData4Frames),
         "alinhamento de quadro inconsistente"},
        {"block align too large", riff(chunk("fmt ", fmtBody(1, 2, 48000, 16, 6)) + kData4Frames),
         "alinhamento de quadro inconsistente"},
        {"no fmt", riff(kData4Frames), "bloco fmt ausente"},
        {"no data", riff(kFmt16Mono + chunk("LIST", "abcd")), "bloco data ausente"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(refusal(c.bytes), QStringLiteral("WAV inválido: t.wav (%1).").arg(QString::fromUtf8(c.reason)))
            << c.name;
}

TEST(WavReaderTest, AcceptsTheLayoutsWritersProduce)
{
    struct Case {
        const char* name;
        QByteArray bytes;
        WavLayout::Encoding encoding;
        int channels;
        int bits;
        std::uint64_t dataOffset;
        std::uint64_t frames;
    };
    const QByteArray oddJunk = chunk("junk", "abc");
    const std::vector<Case> cases = {
        {"plain 16-bit mono", riff(kFmt16Mono + kData4Frames), WavLayout::Encoding::Integer, 1, 16, 44, 4},
        {"data before fmt", riff(kData4Frames + kFmt16Mono), WavLayout::Encoding::Integer, 1, 16, 20, 4},
        {"odd chunk before fmt: next after its pad byte", riff(oddJunk + kFmt16Mono + kData4Frames),
         WavLayout::Encoding::Integer, 1, 16, 56, 4},
        {"24-bit stereo, partial last frame",
         riff(chunk("fmt ", fmtBody(1, 2, 44100, 24)) + chunk("data", QByteArray(13, '\1'))),
         WavLayout::Encoding::Integer, 2, 24, 44, 2},
        {"extensible 24-bit PCM", riff(chunk("fmt ", extensibleBody(1, 44100, 24, 24, kPcmGuid)) + kData4Frames),
         WavLayout::Encoding::Integer, 1, 24, 68, 2},
        {"extensible float stereo", riff(chunk("fmt ", extensibleBody(2, 44100, 32, 32, kFloatGuid)) + kData4Frames),
         WavLayout::Encoding::Float, 2, 32, 68, 1},
        {"plain float, empty data", riff(chunk("fmt ", fmtBody(3, 1, 44100, 32)) + chunk("data", {})),
         WavLayout::Encoding::Float, 1, 32, 44, 0},
        {"fmt of 65,515 bytes", riff(chunk("fmt ", fmtBody(1, 1, 48000, 16) + QByteArray(65499, '\0')) + kData4Frames),
         WavLayout::Encoding::Integer, 1, 16, 65544, 4},
        {"odd last chunk ending at the RIFF end, no pad byte", riff(kFmt16Mono + chunk("data", "abc", false)),
         WavLayout::Encoding::Integer, 1, 16, 44, 1},
        {"trailing bytes after the RIFF", riff(kFmt16Mono + kData4Frames) + "tail", WavLayout::Encoding::Integer, 1, 16,
         44, 4},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const WavLayout layout = readerOf(c.bytes)->layout();
        EXPECT_EQ(layout.encoding, c.encoding);
        EXPECT_EQ(layout.channels, c.channels);
        EXPECT_EQ(layout.bitsPerSample, c.bits);
        EXPECT_EQ(layout.dataOffset, c.dataOffset);
        EXPECT_EQ(layout.frames, c.frames);
        EXPECT_EQ(layout.riffHeader, c.bytes.left(12));
    }
}

TEST(WavReaderTest, LaterFmtReplacesEarlierAndTheSummaryIsTheAcceptedChunk)
{
    const QByteArray second = chunk("fmt ", fmtBody(1, 2, 44100, 16));
    const auto reader = readerOf(riff(kFmt16Mono + second + kData4Frames));
    EXPECT_EQ(reader->layout().channels, 2);
    EXPECT_EQ(reader->layout().sampleRate, 44100u);
    EXPECT_EQ(reader->layout().fmtChunk, second);
    EXPECT_EQ(reader->layout().frames, 2u);
}

TEST(WavReaderTest, ReadsSamplesAsFloatsAndAsStoredBytes)
{
    // 16-bit: 0, 32767, −32768, 510.
    auto reader = readerOf(riff(kFmt16Mono + kData4Frames));
    std::vector<float> floats(4);
    reader->readFloat(0, 4, floats);
    EXPECT_EQ(floats, (std::vector<float>{0.0f, 32767.0f / 32768.0f, -1.0f, 510.0f / 32768.0f}));
    std::vector<char> raw(4);
    reader->readRaw(1, 2, raw);
    EXPECT_EQ(QByteArray(raw.data(), 4), QByteArray::fromHex("ff7f0080"));

    // 24-bit stereo: (8388607, −8388608), (−1, 1).
    reader = readerOf(
        riff(chunk("fmt ", fmtBody(1, 2, 48000, 24)) + chunk("data", QByteArray::fromHex("ffff7f000080ffffff010000"))));
    floats.assign(4, 0.0f);
    reader->readFloat(0, 2, floats);
    EXPECT_EQ(floats, (std::vector<float>{8388607.0f / 8388608.0f, -1.0f, -1.0f / 8388608.0f, 1.0f / 8388608.0f}));

    // Float stereo, read from the middle.
    QByteArray data;
    for (const float value : {0.25f, -0.5f, 1.5f, -0.0f})
        data += le32(std::bit_cast<std::uint32_t>(value));
    reader = readerOf(riff(chunk("fmt ", fmtBody(3, 2, 48000, 32)) + chunk("data", data)));
    floats.assign(2, 0.0f);
    reader->readFloat(1, 1, floats);
    EXPECT_EQ(floats, (std::vector<float>{1.5f, -0.0f}));
}

TEST(WavReaderTest, RefusesReadsOutsideTheDataOrTheBuffer)
{
    auto reader = readerOf(riff(kFmt16Mono + kData4Frames));
    std::vector<float> floats(8);
    std::vector<char> raw(8);
    const QString outside = QStringLiteral("Trecho fora do WAV: t.wav.");
    EXPECT_EQ(errorOf([&] { reader->readFloat(3, 2, floats); }), outside);
    EXPECT_EQ(errorOf([&] { reader->readFloat(5, 0, floats); }), outside);
    EXPECT_EQ(errorOf([&] { reader->readFloat(1, ~std::uint64_t{0}, floats); }), outside);
    EXPECT_EQ(errorOf([&] { reader->readRaw(0, 4, std::span<char>(raw).first(7)); }), outside);
    EXPECT_EQ(errorOf([&] { reader->readFloat(0, 4, std::span<float>(floats).first(3)); }), outside);
    EXPECT_EQ(errorOf([&] { reader->readFloat(4, 0, floats); }), QString());
}

TEST(WavReaderTest, AFileThatShrinksAfterOpeningEndsReadsWithAnError)
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("a.wav"));
    QByteArray data;
    for (int i = 0; i < 10000; ++i)
        data += le16(static_cast<std::uint32_t>(i));
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(riff(kFmt16Mono + chunk("data", data)));
    file.close();

    WavReader reader(path);
    ASSERT_EQ(reader.layout().frames, 10000u);
    ASSERT_TRUE(QFile::resize(path, 1000));
    std::vector<float> floats(10000);
    EXPECT_EQ(errorOf([&] { reader.readFloat(0, 10000, floats); }),
              QStringLiteral("Falha ao ler ") + path + QStringLiteral(": fim inesperado do arquivo."));
    EXPECT_TRUE(errorOf([] {
                    WavReader(QStringLiteral("/nonexistent/x.wav"));
                }).startsWith(QStringLiteral("Falha ao ler /nonexistent/x.wav: ")));
}

// What the writers write, read back by this reader and by soxi.
TEST(WavReaderTest, RoundTripsWithTheWriters)
{
    QTemporaryDir dir;
    struct Case {
        const char* name;
        WavWriter::SampleFormat format;
        int channels;
        int bits;
        std::int64_t frames;
        const char* soxiEncoding;
    };
    const std::vector<Case> cases = {
        {"16-bit mono", WavWriter::SampleFormat::Integer, 1, 16, 1000, "Signed Integer PCM"},
        {"24-bit mono, odd data and its pad byte", WavWriter::SampleFormat::Integer, 1, 24, 333, "Signed Integer PCM"},
        {"24-bit stereo", WavWriter::SampleFormat::Integer, 2, 24, 500, "Signed Integer PCM"},
        {"float stereo", WavWriter::SampleFormat::Float, 2, 32, 250, "Floating Point PCM"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::int64_t bytes = c.frames * c.channels * c.bits / 8;
        QByteArray data(bytes, Qt::Uninitialized);
        for (std::int64_t i = 0; i < bytes; ++i)
            data[i] = static_cast<char>(i * 7 % 251);
        if (c.format == WavWriter::SampleFormat::Float)
            for (std::int64_t i = 0; i < bytes; i += 4)
                std::memcpy(data.data() + i,
                            le32(std::bit_cast<std::uint32_t>(static_cast<float>(i) / 4096.0f)).constData(), 4);
        QByteArray file = WavWriter::plainHeader(c.format, c.channels, 44100, c.bits, c.frames) + data;
        if (bytes % 2)
            file.append('\0');
        const QString path = dir.filePath(QString::fromLatin1(c.name) + QStringLiteral(".wav"));
        QFile out(path);
        ASSERT_TRUE(out.open(QIODevice::WriteOnly));
        out.write(file);
        out.close();

        WavReader reader(path);
        EXPECT_EQ(reader.layout().frames, static_cast<std::uint64_t>(c.frames));
        EXPECT_EQ(reader.layout().dataOffset, 44u);
        std::vector<char> raw(static_cast<std::size_t>(bytes));
        reader.readRaw(0, static_cast<std::uint64_t>(c.frames), raw);
        EXPECT_EQ(QByteArray(raw.data(), bytes), data);

        const testkit::WavReport report = testkit::inspectWav(path);
        EXPECT_EQ(report.soxiChannels, c.channels);
        EXPECT_EQ(report.soxiRate, 44100);
        EXPECT_EQ(report.soxiBits, c.bits);
        EXPECT_EQ(report.soxiSamples, c.frames);
        EXPECT_EQ(report.soxiEncoding, QString::fromLatin1(c.soxiEncoding));
    }
}

TEST(WavReaderTest, ReadsTheFloatWriterAndTheBroadcastHeader)
{
    QTemporaryDir dir;
    const std::vector<float> samples = {0.0f, 0.5f, -0.98f, 1e-7f, -0.25f};
    const QString floatPath = dir.filePath(QStringLiteral("grupo.wav"));
    WavWriter::writeFloatFile(floatPath, 32000, samples);
    WavReader floats(floatPath);
    EXPECT_EQ(floats.layout().encoding, WavLayout::Encoding::Float);
    EXPECT_EQ(floats.layout().sampleRate, 32000u);
    std::vector<float> back(samples.size());
    floats.readFloat(0, samples.size(), back);
    EXPECT_EQ(back, samples);
    const testkit::WavReport report = testkit::inspectWav(floatPath);
    EXPECT_EQ(report.soxiEncoding, QStringLiteral("Floating Point PCM"));
    EXPECT_EQ(report.soxiSamples, 5);

    // The exports' header: bext (and acid) before the data, 24-bit stereo.
    for (const bool withTempo : {false, true}) {
        std::optional<TempoCandidate> tempo;
        if (withTempo) {
            tempo = TempoCandidate{};
            tempo->bpmTenths = 1200;
            tempo->beatCode = 4;
        }
        const QByteArray header = WavMeta::header(2, 48000, 3, 3, 0, QStringLiteral("x"), tempo);
        const QString path = dir.filePath(withTempo ? QStringLiteral("acid.wav") : QStringLiteral("bext.wav"));
        {
            ExclusiveFile file(dir.path());
            file.write(header);
            file.write(QByteArray(18, '\x11'));
            file.commit(path, QStringLiteral("exists"));
        }
        WavReader reader(path);
        EXPECT_EQ(reader.layout().dataOffset, withTempo ? 686u : 654u);
        EXPECT_EQ(reader.layout().frames, 3u);
        EXPECT_EQ(reader.layout().bitsPerSample, 24);
    }
}

} // namespace
} // namespace tapegrove

#include "exporters/aaf/aaf_wave.h"

#include "exporters/aaf/test_support.h"

#include <QDir>
#include <QProcess>
#include <QTemporaryDir>

#include "testing/qt_printers.h"

#include <gtest/gtest.h>

namespace tapegrove {
namespace {

using testkit::le;

QByteArray pattern(qsizetype size, int seed)
{
    QByteArray bytes(size, '\0');
    for (qsizetype i = 0; i < size; ++i)
        bytes[i] = static_cast<char>((i * 13 + seed) & 0xFF);
    return bytes;
}

QByteArray chunk(const char* id, const QByteArray& body)
{
    QByteArray out(id, 4);
    appendU32(out, static_cast<std::uint32_t>(body.size()));
    out.append(body);
    if (body.size() % 2)
        out.append('\0');
    return out;
}

QByteArray fmtBody(int tag, int channels, int rate, int bits, int extra = 0)
{
    QByteArray body;
    const int align = channels * bits / 8;
    appendU16(body, static_cast<std::uint16_t>(tag));
    appendU16(body, static_cast<std::uint16_t>(channels));
    appendU32(body, static_cast<std::uint32_t>(rate));
    appendU32(body, static_cast<std::uint32_t>(rate * align));
    appendU16(body, static_cast<std::uint16_t>(align));
    appendU16(body, static_cast<std::uint16_t>(bits));
    body.append(extra, '\0');
    return body;
}

QByteArray extensibleBody(int channels, int rate, int bits, const char16_t* subFormat)
{
    QByteArray body = fmtBody(0xFFFE, channels, rate, bits);
    appendU16(body, 22);
    appendU16(body, static_cast<std::uint16_t>(bits));
    appendU32(body, 0);
    body.append(aafAUID(QStringView(subFormat)));
    return body;
}

// RIFF around chunks; riffSize overrides the computed size when given.
QByteArray riff(const QByteArray& chunks, std::int64_t riffSize = -1)
{
    QByteArray out("RIFF");
    appendU32(out, static_cast<std::uint32_t>(riffSize >= 0 ? riffSize : 4 + chunks.size()));
    return out + "WAVE" + chunks;
}

const char16_t* const pcmGuid = u"00000001-0000-0010-8000-00aa00389b71";
const char16_t* const floatGuid = u"00000003-0000-0010-8000-00aa00389b71";

TEST(AafWave, ReadChecksTheFileAgainstTheTrack)
{
    const QByteArray fmt16 = chunk("fmt ", fmtBody(1, 1, 48000, 16));
    const QByteArray data = chunk("data", pattern(2000, 1)); // 1000 frames
    const QByteArray ok = riff(fmt16 + data);
    const struct {
        const char* what;
        QByteArray bytes;
        int channels;
        int frames;
        bool valid;
    } cases[] = {
        {"plain 16-bit mono", ok, 1, 1000, true},
        {"more frames than needed", ok, 1, 10, true},
        {"one frame short", ok, 1, 1001, false},
        {"channel count differs", ok, 2, 500, false},
        {"24-bit stereo", riff(chunk("fmt ", fmtBody(1, 2, 48000, 24)) + chunk("data", pattern(600, 2))), 2, 100, true},
        {"8-bit", riff(chunk("fmt ", fmtBody(1, 1, 48000, 8)) + data), 1, 1, false},
        {"32-bit", riff(chunk("fmt ", fmtBody(1, 1, 48000, 32)) + data), 1, 1, false},
        {"float tag", riff(chunk("fmt ", fmtBody(3, 1, 48000, 32)) + data), 1, 1, false},
        {"other rate", riff(chunk("fmt ", fmtBody(1, 1, 44100, 16)) + data), 1, 1, false},
        {"extensible PCM", riff(chunk("fmt ", extensibleBody(1, 48000, 16, pcmGuid)) + data), 1, 1000, true},
        {"extensible float", riff(chunk("fmt ", extensibleBody(1, 48000, 16, floatGuid)) + data), 1, 1, false},
        {"data before fmt", riff(data + fmt16), 1, 1000, true},
        {"odd chunk before fmt", riff(chunk("junk", "abc") + fmt16 + data), 1, 1000, true},
        {"fmt of 15 bytes", riff(chunk("fmt ", fmtBody(1, 1, 48000, 16).first(15)) + data), 1, 1, false},
        {"fmt of 16 bytes", ok, 1, 1, true},
        {"fmt of 65515 bytes", riff(chunk("fmt ", fmtBody(1, 1, 48000, 16, 65515 - 16)) + data), 1, 1, true},
        {"fmt of 65516 bytes", riff(chunk("fmt ", fmtBody(1, 1, 48000, 16, 65516 - 16)) + data), 1, 1, false},
        {"data of 1001 bytes", riff(fmt16 + chunk("data", pattern(1001, 1))), 1, 1, false},
        {"no data", riff(fmt16), 1, 0, false},
        {"no fmt", riff(data), 1, 0, false},
        {"not RIFF", QByteArray("RIFX") + ok.mid(4), 1, 1, false},
        {"not WAVE", ok.first(8) + "AVI " + ok.mid(12), 1, 1, false},
        {"11 bytes", ok.first(11), 1, 1, false},
        {"RIFF size beyond the file", riff(fmt16 + data, 4 + fmt16.size() + data.size() + 2), 1, 1, false},
        {"RIFF size of 4 GiB", riff(fmt16 + data, 0xFFFFFFFF), 1, 1, false},
        {"RIFF size below 12", riff(fmt16 + data, 11), 1, 1, false},
        {"data chunk past the RIFF end", riff(fmt16 + data, 4 + fmt16.size() + data.size() - 2), 1, 1, false},
        {"last chunk ends at the RIFF end, file longer", riff(fmt16 + data) + QByteArray(10, 'x'), 1, 1000, true},
        {"chunk size of 4 GiB", riff(fmt16 + QByteArray("data\xff\xff\xff\xff", 8) + pattern(2000, 1)), 1, 1, false},
    };
    QTemporaryDir dir;
    int n = 0;
    for (const auto& row : cases) {
        const QString path = dir.filePath(QStringLiteral("w%1.wav").arg(n++));
        testkit::writeFile(path, row.bytes);
        const AAFTrack track{QStringLiteral("T"), QUrl::fromLocalFile(path), row.channels, row.frames, 0};
        if (row.valid) {
            try {
                const AAFWave wave = AAFWave::read(track, 48000);
                EXPECT_GT(wave.frames, 0) << row.what;
            } catch (const std::exception& error) {
                ADD_FAILURE() << row.what << ": " << error.what();
            }
        } else {
            try {
                AAFWave::read(track, 48000);
                ADD_FAILURE() << row.what << ": accepted";
            } catch (const AAFError& error) {
                EXPECT_EQ(error.kind(), AAFError::Kind::invalidWave) << row.what;
                EXPECT_EQ(error.message(),
                          QStringLiteral("WAV incompatível ou com metadados divergentes: ") + path + QLatin1Char('.'));
            }
        }
    }
}

TEST(AafWave, DescriptionOfAFile)
{
    QTemporaryDir dir;
    const QByteArray fmt = chunk("fmt ", fmtBody(1, 2, 48000, 24));
    const QByteArray bytes = riff(chunk("junk", "abc") + fmt + chunk("data", pattern(600, 2)));
    const QString path = dir.filePath(QStringLiteral("a.wav"));
    testkit::writeFile(path, bytes);
    const AAFWave wave = AAFWave::read({QStringLiteral("T"), QUrl::fromLocalFile(path), 2, 50, 0}, 48000);
    EXPECT_EQ(wave.width, 3);
    EXPECT_EQ(wave.frames, 100);
    EXPECT_EQ(wave.dataOffset, static_cast<std::uint64_t>(12 + 12 + fmt.size() + 8));
    EXPECT_EQ(wave.summary, bytes.first(12) + fmt);

    EXPECT_THROW(
        AAFWave::read({QStringLiteral("T"), QUrl::fromLocalFile(dir.filePath(QStringLiteral("none.wav"))), 1, 0, 0},
                      48000),
        ArchiveError);
}

TEST(AafPcm, StreamsOneChannelInBlocks)
{
    QTemporaryDir dir;
    const QByteArray samples = pattern(70000 * 4, 3); // 16-bit stereo
    const QString path = dir.filePath(QStringLiteral("s.wav"));
    testkit::writeFile(path, testkit::pcmWav(2, 48000, 16, samples));
    const AAFWave wave{2, 70000, 44, {}};
    for (int channel : {0, 1}) {
        int polls = 0;
        std::vector<qsizetype> blocks;
        QByteArray got;
        AAFPCM{path, wave, 2, channel}.read([&polls] { return ++polls > 3; },
                                            [&](QByteArrayView block) {
                                                blocks.push_back(block.size());
                                                got.append(block);
                                            });
        EXPECT_EQ(polls, 3);
        EXPECT_EQ(blocks, (std::vector<qsizetype>{32768 * 2, 32768 * 2, 4464 * 2}));
        QByteArray expected;
        for (qsizetype k = 0; k < 70000; ++k)
            expected.append(samples.mid(4 * k + 2 * channel, 2));
        EXPECT_EQ(got, expected);
    }
    // Cancelled before the second block.
    int polls = 0;
    qsizetype delivered = 0;
    EXPECT_THROW(AAFPCM({path, wave, 2, 0})
                     .read([&polls] { return ++polls == 2; }, [&](QByteArrayView block) { delivered += block.size(); }),
                 CancellationError);
    EXPECT_EQ(delivered, 32768 * 2);
    // Longer than the file: fails at the block that comes up short.
    EXPECT_THROW(AAFPCM({path, AAFWave{2, 70001, 44, {}}, 2, 0}).read({}, [](QByteArrayView) {}), AAFError);
    // No frames: neither closure is called.
    AAFPCM({path, AAFWave{2, 0, 44, {}}, 2, 0})
        .read([]() -> bool { throw std::logic_error("polled"); },
              [](QByteArrayView) { throw std::logic_error("sink"); });
}

QStringList everything(const QString& folder)
{
    return QDir(folder).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot, QDir::Name);
}

TEST(AafWave, SplitWritesTwoMonoFiles)
{
    QTemporaryDir dir;
    const QByteArray samples = pattern(3 * 6, 7); // 24-bit stereo, 3 frames
    const QString source = dir.filePath(QStringLiteral("Bass.wav"));
    testkit::writeFile(source, testkit::pcmWav(2, 44100, 24, samples));
    const AAFWave wave = AAFWave::read({QStringLiteral("Bass"), QUrl::fromLocalFile(source), 2, 3, 0}, 44100);
    std::vector<QString> created{QStringLiteral("earlier")};
    const std::vector<QString> destinations{dir.filePath(QStringLiteral("Bass.L.wav")),
                                            dir.filePath(QStringLiteral("Bass.R.wav"))};
    const auto result = wave.split(source, 44100, destinations, created, {});
    EXPECT_EQ(created, (std::vector<QString>{QStringLiteral("earlier"), destinations[0], destinations[1]}));
    ASSERT_EQ(result.size(), 2u);
    for (int channel : {0, 1}) {
        const QByteArray bytes = testkit::readFile(destinations[channel]);
        ASSERT_EQ(bytes.size(), 54);
        EXPECT_EQ(le(bytes, 4, 4), 46u);
        EXPECT_EQ(le(bytes, 40, 4), 9u);
        EXPECT_EQ(bytes.back(), '\0');
        QByteArray expected;
        for (int k = 0; k < 3; ++k)
            expected.append(samples.mid(6 * k + 3 * channel, 3));
        EXPECT_EQ(bytes.mid(44, 9), expected);
        EXPECT_EQ(result[channel].first, destinations[channel]);
        EXPECT_EQ(result[channel].second.dataOffset, 44u);
        EXPECT_EQ(result[channel].second.summary, bytes.first(36));
        EXPECT_EQ(result[channel].second.frames, 3);
        // The mono file passes our own check and sox reads it.
        EXPECT_NO_THROW(
            AAFWave::read({QStringLiteral("m"), QUrl::fromLocalFile(destinations[channel]), 1, 3, 0}, 44100));
        QProcess sox;
        sox.start(QStringLiteral("soxi"), {QStringLiteral("-s"), destinations[channel]});
        ASSERT_TRUE(sox.waitForFinished());
        EXPECT_EQ(sox.readAllStandardOutput().trimmed(), QByteArray("3"));
    }
    EXPECT_EQ(everything(dir.path()),
              (QStringList{QStringLiteral("Bass.L.wav"), QStringLiteral("Bass.R.wav"), QStringLiteral("Bass.wav")}));
}

TEST(AafWave, FailedSplitsLeaveNothing)
{
    QTemporaryDir dir;
    const QString source = dir.filePath(QStringLiteral("S.wav"));
    testkit::writeFile(source, testkit::pcmWav(2, 48000, 16, pattern(4 * 40000, 1)));
    const AAFWave wave = AAFWave::read({QStringLiteral("S"), QUrl::fromLocalFile(source), 2, 1, 0}, 48000);
    const std::vector<QString> destinations{dir.filePath(QStringLiteral("S.L.wav")),
                                            dir.filePath(QStringLiteral("S.R.wav"))};
    std::vector<QString> created;
    int polls = 0;
    EXPECT_THROW(wave.split(source, 48000, destinations, created, [&polls] { return ++polls == 3; }),
                 CancellationError);
    EXPECT_TRUE(created.empty());
    EXPECT_EQ(everything(dir.path()), QStringList{QStringLiteral("S.wav")});

    // The right-hand name was taken meanwhile: the left file is taken back.
    testkit::writeFile(destinations[1], "someone else's");
    EXPECT_THROW(wave.split(source, 48000, destinations, created, {}), AAFNameTaken);
    EXPECT_TRUE(created.empty());
    EXPECT_EQ(everything(dir.path()), (QStringList{QStringLiteral("S.R.wav"), QStringLiteral("S.wav")}));
    EXPECT_EQ(testkit::readFile(destinations[1]), QByteArray("someone else's"));
}

} // namespace
} // namespace tapegrove

/*
 * Tests the FCPXML document builder, its frame times and its role names. Documents are checked by
 * xmllint on standard input and by reading their start elements with QXmlStreamReader, and asset
 * sources are also checked by a Python script using its URL parser. The track helper gives a mono
 * WAV at 48000 Hz with one clip covering every frame, and each test changes only the fields it
 * needs.
 */
#include "exporters/fcpxml_exporter.h"

#include "base/errors.h"
#include "testing/outside_program.h"

#include <gtest/gtest.h>

#include <QXmlStreamReader>

namespace tapegrove {
namespace {

using DAWProjectExporter::Track;
using namespace FCPXMLExporter;

Track track(const QString& name, std::int64_t frames, std::int64_t offset = 0, std::int64_t rate = 48000,
            const QString& source = QStringLiteral("/tmp/x.wav"))
{
    Track t;
    t.source = source;
    t.name = name;
    t.color = QStringLiteral("#3D7BF2");
    t.channels = 1;
    t.zipPath = QStringLiteral("audio/x.wav");
    t.sampleRate = rate;
    t.frames = frames;
    t.clips = {{0, frames}};
    t.offset = offset;
    return t;
}

// Elements of the document with their attributes, read by a parser.
std::vector<std::pair<QString, QXmlStreamAttributes>> elements(const QString& text)
{
    // Start elements with their attributes, in document order; a parse error ends the loop and
    // fails the test.
    std::vector<std::pair<QString, QXmlStreamAttributes>> out;
    QXmlStreamReader reader(text);
    while (!reader.atEnd()) {
        reader.readNext();
        if (reader.isStartElement())
            out.emplace_back(reader.name().toString(), reader.attributes());
    }
    EXPECT_FALSE(reader.hasError()) << reader.errorString().toStdString();
    return out;
}

void expectWellFormed(const QString& text)
{
    const auto lint =
        testkit::runProgram(QStringLiteral("xmllint"), {QStringLiteral("--noout"), QStringLiteral("-")}, text.toUtf8());
    EXPECT_EQ(lint.status, 0) << lint.err.toStdString();
}

TEST(FCPXML, FramesAreWholeSixtiethsRoundedDown)
{
    struct Case {
        std::int64_t samples, rate;
        const char* text;
    };
    // Rounding goes toward minus infinity: −24000 samples at 48000 is exactly −30 frames, but
    // −24001 floors to −31. 735 samples at 44100 make exactly one frame, and a rate of zero or
    // below gives "0s". INT64_MAX at rate 1 is the only case whose frame count passes 64 bits.
    const Case cases[] = {
        {0, 48000, "0s"},
        {48000, 48000, "6000/6000s"},
        {799, 48000, "0s"},
        {800, 48000, "100/6000s"},
        {98400, 48000, "12300/6000s"}, // exactly 123 frames
        {-1, 48000, "-100/6000s"},
        {-24000, 48000, "-3000/6000s"},
        {-24001, 48000, "-3100/6000s"},
        {44100, 44100, "6000/6000s"},
        {735, 44100, "100/6000s"},
        {100, 0, "0s"},
        {100, -5, "0s"},
        {INT64_MAX, 1, "55340232221128654842000/6000s"},
        {INT64_MIN, 48000, "-1152921504606847000/6000s"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(frames(c.samples, c.rate), QString::fromLatin1(c.text)) << c.samples << " @ " << c.rate;
}

TEST(FCPXML, RoleNamesAreCleanedAndUniqueInListOrder)
{
    // One used set serves the whole list, so each expected role depends on the cases before it.
    // The third spelling of dialogue gets 4 because "dialogue 2" and "dialogue 3" are already
    // taken in lower case. In the last case, seven Thai code points plus 33 astral ones make
    // forty.
    const std::vector<std::pair<QString, QString>> cases = {
        {QStringLiteral("Dialogue"), QStringLiteral("Dialogue 2")},
        {QStringLiteral("dialogue"), QStringLiteral("dialogue 3")},
        {QStringLiteral("DIALOGUE"), QStringLiteral("DIALOGUE 4")},
        {QStringLiteral("Bass"), QStringLiteral("Bass")},
        {QStringLiteral("Bass"), QStringLiteral("Bass 2")},
        {QStringLiteral("bass"), QStringLiteral("bass 3")},
        {QStringLiteral("Music"), QStringLiteral("Music 2")},
        {QStringLiteral("&&&"), QStringLiteral("VS Track")},
        {QStringLiteral("!?"), QStringLiteral("VS Track 2")},
        {QStringLiteral("  Voz / Violão  (1)  "), QString::fromUtf8("Voz Violão 1")},
        {QStringLiteral("a-b_c"), QStringLiteral("a-b c")},
        {QString(45, QLatin1Char('x')), QString(40, QLatin1Char('x'))},
        {QString(45, QLatin1Char('x')), QString(40, QLatin1Char('x')) + QStringLiteral(" 2")},
        // Forty whole characters after Thai too, never half of an astral one.
        {QString::fromUtf8("ภาษาไทย") + QString::fromUtf8("\U0001D400").repeated(40),
         QString::fromUtf8("ภาษาไทย") + QString::fromUtf8("\U0001D400").repeated(33)},
    };
    QSet<QString> used;
    for (const auto& [name, role] : cases)
        EXPECT_EQ(roleName(name, used), role) << name.toStdString();
}

TEST(FCPXML, OneTrackIsTheMainClipAlone)
{
    // 96000 samples starting 48000 in give an offset of 1 s (6000/6000s), a duration of 2 s and a
    // sequence end of 3 s (18000/6000s).
    const QString text = document(QStringLiteral("Song & Co"), {track(QStringLiteral("Voz"), 96000, 48000)}, 48000);
    expectWellFormed(text);
    EXPECT_TRUE(text.startsWith(QStringLiteral("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<!DOCTYPE fcpxml>\n")));
    // With no other tracks the main clip opens and closes with nothing between.
    EXPECT_TRUE(text.contains(
        QStringLiteral("                        <asset-clip ref=\"a1\" offset=\"6000/6000s\" name=\"Voz\" start=\"0s\" "
                       "duration=\"12000/6000s\" audioRole=\"Voz\">\n                        </asset-clip>\n")));
    EXPECT_TRUE(text.contains(QStringLiteral("<project name=\"Song &amp; Co\">")));
    EXPECT_TRUE(text.contains(QStringLiteral("duration=\"18000/6000s\" tcStart=\"0s\"")));
}

TEST(FCPXML, TheTrackEndingLastLeadsAndTheOthersTakeLanesBelowIt)
{
    // Ends in samples are 72000, 144000, 144000 and 100, so Main wins the tie by coming first and
    // becomes a2 on the spine.
    const std::vector<Track> tracks = {
        track(QStringLiteral("Early"), 48000, 24000), // starts 0.5 s before the main track
        track(QStringLiteral("Main"), 96000, 48000),  // ends at 144000
        track(QStringLiteral("Tie"), 72000, 72000),   // ends at 144000 too, comes later
        track(QStringLiteral("Short"), 100, 0, 48000, QStringLiteral("/tmp/a b&c/ção.wav")),
    };
    // 96000 has no name of its own, so the sequence is expected to read 48k.
    const QString text = document(QStringLiteral("T"), tracks, 96000);
    expectWellFormed(text);
    const auto parsed = elements(text);
    std::vector<std::pair<QString, QString>> clips; // ref, lane
    for (const auto& [name, attributes] : parsed) {
        if (name == QLatin1String("asset-clip"))
            clips.emplace_back(attributes.value(QStringLiteral("ref")).toString(),
                               attributes.value(QStringLiteral("lane")).toString());
        if (name == QLatin1String("sequence")) {
            EXPECT_EQ(attributes.value(QStringLiteral("audioRate")), QStringLiteral("48k"));
        }
        if (name == QLatin1String("asset") && attributes.value(QStringLiteral("id")) == QLatin1String("a4")) {
            // The asset keeps the exact 100/48000s, while the clip's duration floors 100 samples
            // to 0 frames.
            EXPECT_EQ(attributes.value(QStringLiteral("duration")), QStringLiteral("100/48000s"));
            // The space and the non-ASCII letters are percent-encoded, while the parser gives back
            // a raw & in the URL.
            EXPECT_EQ(attributes.value(QStringLiteral("src")), QStringLiteral("file:///tmp/a%20b&c/%C3%A7%C3%A3o.wav"));
        }
    }
    const std::vector<std::pair<QString, QString>> expected = {
        {QStringLiteral("a2"), QString()},
        {QStringLiteral("a1"), QStringLiteral("-1")},
        {QStringLiteral("a3"), QStringLiteral("-2")},
        {QStringLiteral("a4"), QStringLiteral("-3")},
    };
    EXPECT_EQ(clips, expected);
    // Early starts 24000 samples before Main, which is −30 frames, written −3000/6000s.
    EXPECT_TRUE(text.contains(QStringLiteral("ref=\"a1\" lane=\"-1\" offset=\"-3000/6000s\"")));
    EXPECT_TRUE(
        text.contains(QStringLiteral("ref=\"a4\" lane=\"-3\" offset=\"-6000/6000s\" name=\"Short\" "
                                     "start=\"0s\" duration=\"0s\"")));
}

// Each asset's source is a file URL whose path holds only what a URL path
// may hold raw; everything else, brackets included, is percent-encoded, and
// decoding gives the path back (checked by Python's URL reader as well).
TEST(FCPXML, AssetSourcesAreFileURLsWithEverySignAPathMayNotHoldEncoded)
{
    const struct {
        QString path;
        QString src;
    } cases[] = {
        {QStringLiteral("/tmp/x.wav"), QStringLiteral("file:///tmp/x.wav")},
        {QStringLiteral("/tmp/[1] voz]/a[b.wav"), QStringLiteral("file:///tmp/%5B1%5D%20voz%5D/a%5Bb.wav")},
        {QStringLiteral("/tmp/a#b?c%d.wav"), QStringLiteral("file:///tmp/a%23b%3Fc%25d.wav")},
        {QStringLiteral("/tmp/{a}|b^`\\\"<>.wav"), QStringLiteral("file:///tmp/%7Ba%7D%7Cb%5E%60%5C%22%3C%3E.wav")},
        {QStringLiteral("/tmp/!$&'()*+,;=:@~-_.wav"), QStringLiteral("file:///tmp/!$&'()*+,;=:@~-_.wav")},
        {QString::fromUtf8("/tmp/ção \U0001D400.wav"), QStringLiteral("file:///tmp/%C3%A7%C3%A3o%20%F0%9D%90%80.wav")},
    };
    std::vector<Track> tracks;
    for (const auto& c : cases)
        tracks.push_back(track(QStringLiteral("Voz"), 100, 0, 48000, c.path));
    const QString text = document(QStringLiteral("T"), tracks, 48000);
    expectWellFormed(text);
    QStringList sources;
    for (const auto& [name, attributes] : elements(text)) {
        if (name == QLatin1String("asset"))
            sources.append(attributes.value(QStringLiteral("src")).toString());
    }
    // One asset per case, in case order.
    ASSERT_EQ(sources.size(), std::size(cases));
    QStringList paths;
    for (std::size_t i = 0; i < std::size(cases); ++i) {
        EXPECT_EQ(sources[static_cast<qsizetype>(i)], cases[i].src) << cases[i].path.toStdString();
        paths.append(cases[i].path);
    }

    // The script reads the URLs and then the paths, half each. Each URL must have the file scheme
    // and an empty host, and a path made only of characters allowed raw or uppercase percent
    // escapes. Decoding that path must give back the original.
    const char* check = R"(import re, sys, urllib.parse
lines = sys.stdin.read().split("\n")
half = len(lines) // 2
for url, path in zip(lines[:half], lines[half:]):
    parts = urllib.parse.urlsplit(url)
    assert parts.scheme == "file" and parts.netloc == "", url
    assert re.fullmatch(r"(/([A-Za-z0-9._~!$&'()*+,;=:@-]|%[0-9A-F]{2})*)+", parts.path), url
    assert urllib.parse.unquote(parts.path) == path, url
)";
    // The lines are joined with no trailing line feed, so splitting yields exactly twice as many
    // lines as cases.
    const auto python = testkit::runProgram(QStringLiteral("python3"), {QStringLiteral("-c"), QString::fromUtf8(check)},
                                            (sources + paths).join(QLatin1Char('\n')).toUtf8());
    EXPECT_EQ(python.status, 0) << python.err.toStdString();
}

TEST(FCPXML, RatesNameTheSequenceAndHostileNamesStayWellFormed)
{
    const std::pair<std::int64_t, const char*> rates[] = {
        {32000, "32k"}, {44100, "44.1k"}, {48000, "48k"}, {96000, "48k"}, {0, "48k"}};
    for (const auto& [rate, name] : rates)
        EXPECT_TRUE(document(QStringLiteral("x"), {track(QStringLiteral("a"), 10)}, rate)
                        .contains(QStringLiteral("audioRate=\"") + QLatin1String(name) + QLatin1Char('"')));

    // Quote marks, angle brackets, ampersand and apostrophe, a control character, a line feed and
    // U+FFFF, used as both the title and a track name.
    const QString hostile = QStringLiteral("<\"a\"&'b'>") + QChar(0x01) + QStringLiteral("\n") + QChar(0xFFFF);
    // The second track starts at INT64_MAX, so it ends last and leads and its end passes 64 bits;
    // the rates of zero make the affected times "0s".
    const QString text = document(hostile, {track(hostile, 10, 0, 0), track(QStringLiteral("b"), 10, INT64_MAX)}, 0);
    expectWellFormed(text);
}

TEST(FCPXML, AnEmptyTrackListIsRefused)
{
    // An empty track list is refused with ArchiveError.
    EXPECT_THROW(document(QStringLiteral("x"), {}, 48000), ArchiveError);
}

} // namespace
} // namespace tapegrove

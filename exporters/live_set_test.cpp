#include "exporters/ableton_exporter.h"

#include "base/errors.h"
#include "testing/error_text.h"
#include "testing/file_fixtures.h"
#include "testing/gzip_bomb.h"
#include "testing/live_set_templates.h"
#include "testing/outside_program.h"
#include "testing/qt_printers.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QXmlStreamReader>

#include <map>
#include <set>

namespace tapegrove {
namespace {

using namespace AbletonExporter;

QString builtInText()
{
    const std::optional<QString> path = bundledTemplate();
    if (!path)
        throw std::runtime_error("no built-in template");
    return gunzip(*path);
}

// A template with the three required anchors and none of the optional ones.
QString bareTemplate()
{
    return QStringLiteral(
        "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<Ableton>\n\t<LiveSet>\n\t\t<NextPointeeId Value=\"5000\" />\n"
        "\t\t<Tracks>\n"
        "\t\t\t<AudioTrack Id=\"7\">\n\t\t\t\t<Inner Id=\"4000\" />\n"
        "\t\t\t\t<AudioClip Id=\"3\" Time=\"8\">\n\t\t\t\t\t<Inner Id=\"4001\" />\n\t\t\t\t</AudioClip>\n"
        "\t\t\t</AudioTrack>\n"
        "\t\t</Tracks>\n\t</LiveSet>\n</Ableton>\n");
}

// What a Live Set holds, read by a parser.
struct Parsed {
    bool wellFormed = false;
    std::vector<std::pair<QString, std::int64_t>> ids; // element, Id
    std::int64_t nextPointeeId = -1;
    std::vector<std::map<QString, QString>> clips;  // per AudioClip: child element -> Value (first one)
    std::vector<std::map<QString, QString>> tracks; // per AudioTrack: child element -> Value (first one)
    std::vector<QString> paths;
    std::vector<QString> warpBeatTimes;
    QString tempo, timeSignature, tempoEvent, timeSignatureEvent, currentTime;
};

Parsed parse(const QString& text)
{
    Parsed parsed;
    QXmlStreamReader reader(text);
    QStringList stack;
    QString lastPointee;
    while (!reader.atEnd()) {
        reader.readNext();
        if (reader.isStartElement()) {
            const QString name = reader.name().toString();
            const auto attributes = reader.attributes();
            if (attributes.hasAttribute(QStringLiteral("Id")))
                parsed.ids.emplace_back(name, attributes.value(QStringLiteral("Id")).toLongLong());
            const QString value = attributes.value(QStringLiteral("Value")).toString();
            if (name == QLatin1String("AudioTrack"))
                parsed.tracks.emplace_back();
            if (name == QLatin1String("AudioClip")) {
                parsed.clips.emplace_back();
                parsed.clips.back()[QStringLiteral("@Id")] = attributes.value(QStringLiteral("Id")).toString();
                parsed.clips.back()[QStringLiteral("@Time")] = attributes.value(QStringLiteral("Time")).toString();
            }
            const bool inClip = stack.contains(QLatin1String("AudioClip"));
            const bool inTrack = stack.contains(QLatin1String("AudioTrack"));
            if (inClip && attributes.hasAttribute(QStringLiteral("Value")))
                parsed.clips.back().try_emplace(name, value);
            else if (inTrack && attributes.hasAttribute(QStringLiteral("Value")))
                parsed.tracks.back().try_emplace(name, value);
            if (inTrack && stack.endsWith(QStringLiteral("Speaker")) && name == QLatin1String("Manual"))
                parsed.tracks.back()[QStringLiteral("Speaker")] = value;
            if (name == QLatin1String("Path"))
                parsed.paths.push_back(value);
            if (name == QLatin1String("WarpMarker"))
                parsed.warpBeatTimes.push_back(attributes.value(QStringLiteral("BeatTime")).toString());
            if (name == QLatin1String("NextPointeeId"))
                parsed.nextPointeeId = value.toLongLong();
            if (name == QLatin1String("Manual") && stack.endsWith(QStringLiteral("Tempo")))
                parsed.tempo = value;
            if (name == QLatin1String("Manual") && stack.endsWith(QStringLiteral("TimeSignature")))
                parsed.timeSignature = value;
            if (name == QLatin1String("PointeeId"))
                lastPointee = value;
            if (name == QLatin1String("FloatEvent") && lastPointee == QLatin1String("8"))
                parsed.tempoEvent = value;
            if (name == QLatin1String("EnumEvent") && lastPointee == QLatin1String("10"))
                parsed.timeSignatureEvent = value;
            if (name == QLatin1String("CurrentTime"))
                parsed.currentTime = value;
            stack.append(name);
        } else if (reader.isEndElement()) {
            stack.removeLast();
        }
    }
    parsed.wellFormed = !reader.hasError();
    return parsed;
}

// Pointee identifiers (1000 and more) must be unique and below NextPointeeId.
void expectUniqueIdentifiers(const Parsed& parsed)
{
    std::set<std::int64_t> seen;
    std::set<std::int64_t> trackIds;
    std::int64_t largest = 0;
    for (const auto& [element, id] : parsed.ids) {
        if (element == QLatin1String("AudioTrack")) {
            EXPECT_TRUE(trackIds.insert(id).second) << "AudioTrack Id " << id << " twice";
        }
        if (id < 1000)
            continue;
        EXPECT_TRUE(seen.insert(id).second) << element.toStdString() << " Id " << id << " twice";
        largest = std::max(largest, id);
    }
    EXPECT_GT(parsed.nextPointeeId, largest);
}

// Writes the set as a Live Set file and has outside readers check it.
void expectReadableLiveSet(const QString& text)
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("Set.als"));
    gzip(text, path);
    EXPECT_EQ(testkit::runProgram(QStringLiteral("gzip"), {QStringLiteral("-t"), path}).status, 0);
    const auto plain = testkit::runProgram(QStringLiteral("zcat"), {path});
    ASSERT_EQ(plain.status, 0);
    const auto lint =
        testkit::runProgram(QStringLiteral("xmllint"), {QStringLiteral("--noout"), QStringLiteral("-")}, plain.out);
    EXPECT_EQ(lint.status, 0) << lint.err.toStdString();
}

struct Fixture {
    QTemporaryDir dir;
    QString wav(const QString& name, qsizetype bytes = 44)
    {
        const QString path = dir.filePath(name);
        testkit::writeFile(path, QByteArray(bytes, '\0'));
        return path;
    }
};

TEST(LiveSet, BuiltInTemplateGivesOneTrackPerEntryWithItsClipTimes)
{
    Fixture f;
    const QString wav = f.wav(QStringLiteral("take.wav"), 1234);
    AlsTrack track{QStringLiteral("Voz"), 5, false, wav, 48000, 192000, {{48000, 96000}}};
    const QString text = buildSet(builtInText(), {track}, 120.0, 4, 4);
    const Parsed parsed = parse(text);
    ASSERT_TRUE(parsed.wellFormed);
    ASSERT_EQ(parsed.clips.size(), 1u);
    const auto& clip = parsed.clips[0];
    const std::map<QString, QString> expected = {
        {QStringLiteral("@Id"), QStringLiteral("0")},
        {QStringLiteral("@Time"), QStringLiteral("2")},
        {QStringLiteral("CurrentStart"), QStringLiteral("2")},
        {QStringLiteral("CurrentEnd"), QStringLiteral("4")},
        {QStringLiteral("LoopStart"), QStringLiteral("1")},
        {QStringLiteral("LoopEnd"), QStringLiteral("2")},
        {QStringLiteral("OutMarker"), QStringLiteral("2")},
        {QStringLiteral("HiddenLoopStart"), QStringLiteral("1")},
        {QStringLiteral("HiddenLoopEnd"), QStringLiteral("2")},
        {QStringLiteral("LeftTime"), QStringLiteral("2")},
        {QStringLiteral("RightTime"), QStringLiteral("4")},
        {QStringLiteral("StartRelative"), QStringLiteral("0")},
        {QStringLiteral("Name"), QStringLiteral("Voz")},
        {QStringLiteral("Color"), QStringLiteral("5")},
        {QStringLiteral("IsWarped"), QStringLiteral("false")},
        {QStringLiteral("RelativePath"), QString()},
        {QStringLiteral("RelativePathType"), QStringLiteral("0")},
        {QStringLiteral("OriginalFileSize"), QStringLiteral("1234")},
        {QStringLiteral("OriginalCrc"), QStringLiteral("0")},
        {QStringLiteral("DefaultDuration"), QStringLiteral("192000")},
        {QStringLiteral("DefaultSampleRate"), QStringLiteral("48000")},
        {QStringLiteral("LastModDate"), QString::number(QFileInfo(wav).lastModified().toSecsSinceEpoch())},
    };
    for (const auto& [key, value] : expected)
        EXPECT_EQ(clip.at(key), value) << key.toStdString();
    EXPECT_EQ(parsed.paths, std::vector<QString>{wav});
    EXPECT_EQ(parsed.warpBeatTimes, (std::vector<QString>{QStringLiteral("0"), QStringLiteral("2")}));

    ASSERT_EQ(parsed.tracks.size(), 1u);
    const auto& t = parsed.tracks[0];
    EXPECT_EQ(t.at(QStringLiteral("EffectiveName")), QStringLiteral("Voz"));
    EXPECT_EQ(t.at(QStringLiteral("UserName")), QStringLiteral("Voz"));
    EXPECT_EQ(t.at(QStringLiteral("MemorizedFirstClipName")), QStringLiteral("Voz"));
    EXPECT_EQ(t.at(QStringLiteral("Color")), QStringLiteral("5"));
    EXPECT_EQ(t.at(QStringLiteral("IsContentSelectedInDocument")), QStringLiteral("false"));
    EXPECT_EQ(t.at(QStringLiteral("Speaker")), QStringLiteral("true"));

    EXPECT_EQ(parsed.tempo, QStringLiteral("120"));
    EXPECT_EQ(parsed.tempoEvent, QStringLiteral("120"));
    EXPECT_EQ(parsed.timeSignature, QStringLiteral("201"));
    EXPECT_EQ(parsed.timeSignatureEvent, QStringLiteral("201"));
    EXPECT_EQ(parsed.currentTime, QStringLiteral("0"));
    expectUniqueIdentifiers(parsed);
    expectReadableLiveSet(text);
}

TEST(LiveSet, TwoTracksGetTheirOwnIdentifiersAndTheCounterEndsAboveThem)
{
    Fixture f;
    const QString wav = f.wav(QStringLiteral("a.wav"));
    const std::vector<AlsTrack> tracks = {
        {QStringLiteral("A"), 8, false, wav, 48000, 96000, {{0, 48000}, {60000, 96000}}, 0},
        {QStringLiteral("B"), 1, true, wav, 44100, 44100, {{0, 44100}}, 44100},
    };
    const QString text = buildSet(builtInText(), tracks, 100.0, 3, 4);
    const Parsed parsed = parse(text);
    ASSERT_TRUE(parsed.wellFormed);
    std::vector<std::int64_t> trackIds;
    std::int64_t largest = 0;
    for (const auto& [element, id] : parsed.ids) {
        if (element == QLatin1String("AudioTrack"))
            trackIds.push_back(id);
        largest = std::max(largest, id);
    }
    EXPECT_EQ(trackIds, (std::vector<std::int64_t>{100, 101}));
    EXPECT_EQ(parsed.nextPointeeId, largest + 1);
    expectUniqueIdentifiers(parsed);

    ASSERT_EQ(parsed.clips.size(), 3u);
    EXPECT_EQ(parsed.clips[0].at(QStringLiteral("@Id")), QStringLiteral("0"));
    EXPECT_EQ(parsed.clips[1].at(QStringLiteral("@Id")), QStringLiteral("1"));
    EXPECT_EQ(parsed.clips[2].at(QStringLiteral("@Id")), QStringLiteral("0"));
    // 100 BPM: fractions of a beat come out with ten significant digits.
    EXPECT_EQ(parsed.clips[1].at(QStringLiteral("@Time")), QStringLiteral("2.083333333"));
    EXPECT_EQ(parsed.clips[2].at(QStringLiteral("@Time")), QStringLiteral("1.666666667"));
    EXPECT_EQ(parsed.warpBeatTimes.back(), QStringLiteral("1.666666667"));
    EXPECT_EQ(parsed.tracks[0].at(QStringLiteral("Speaker")), QStringLiteral("true"));
    EXPECT_EQ(parsed.tracks[1].at(QStringLiteral("Speaker")), QStringLiteral("false"));
    EXPECT_EQ(parsed.timeSignature, QStringLiteral("200"));
    EXPECT_EQ(parsed.tempo, QStringLiteral("100"));
}

TEST(LiveSet, NamesAndPathsAreEscapedAndOtherwiseLiteral)
{
    Fixture f;
    const QString name = QStringLiteral("A&B <\"x\"> $1 \\ it's\t!");
    const QString wav = f.wav(QStringLiteral("q\"&$1\\.wav"));
    const QString text = buildSet(builtInText(), {{name, 0, false, wav, 48000, 10, {{0, 10}}}}, 120.0, 4, 4);
    const Parsed parsed = parse(text);
    ASSERT_TRUE(parsed.wellFormed);
    for (const char* key : {"EffectiveName", "UserName", "MemorizedFirstClipName"})
        EXPECT_EQ(parsed.tracks[0].at(QLatin1String(key)), name) << key;
    EXPECT_EQ(parsed.clips[0].at(QStringLiteral("Name")), name);
    EXPECT_EQ(parsed.paths, std::vector<QString>{wav});
    EXPECT_TRUE(text.contains(QStringLiteral("it's&#9;!")));
    expectReadableLiveSet(text);
}

TEST(LiveSet, EmptyListsRemoveTheTemplateTrackOrItsClip)
{
    const QString base = builtInText();
    const Parsed none = parse(buildSet(base, {}, 120.0, 4, 4));
    EXPECT_TRUE(none.wellFormed);
    EXPECT_TRUE(none.tracks.empty());
    EXPECT_EQ(none.nextPointeeId, 2001);

    const Parsed noClips = parse(buildSet(base, {{QStringLiteral("x"), 0, false, QString(), 48000, 0, {}}}, 120, 4, 4));
    EXPECT_TRUE(noClips.wellFormed);
    EXPECT_EQ(noClips.tracks.size(), 1u);
    EXPECT_TRUE(noClips.clips.empty());
}

TEST(LiveSet, TimeSignatureCodes)
{
    const QString base = bareTemplate()
                         + QStringLiteral(
                             "<TimeSignature>\n\t<LomId Value=\"0\" />\n\t<Manual Value=\"201\" />\n"
                             "</TimeSignature>");
    struct Case {
        std::int64_t numerator, denominator;
        const char* code;
    };
    const Case cases[] = {{4, 4, "201"}, {3, 4, "200"}, {6, 8, "302"}, {5, 0, "4"},
                          {7, 1, "6"},   {6, 6, "302"}, {2, 2, "100"}, {12, 16, "407"}};
    for (const Case& c : cases) {
        const QString text = buildSet(base, {}, 120.0, c.numerator, c.denominator);
        EXPECT_TRUE(text.contains(QStringLiteral("<Manual Value=\"") + QLatin1String(c.code) + QLatin1Char('"')))
            << c.numerator << "/" << c.denominator;
    }
}

TEST(LiveSet, UserTemplateWithoutOptionalAnchorsStillWorks)
{
    Fixture f;
    const QString wav = f.wav(QStringLiteral("a.wav"));
    const std::vector<AlsTrack> tracks(3, AlsTrack{QStringLiteral("T"), 0, true, wav, 48000, 10, {{0, 5}, {5, 10}}});
    const QString text = buildSet(bareTemplate(), tracks, 90.0, 4, 4);
    const Parsed parsed = parse(text);
    ASSERT_TRUE(parsed.wellFormed);
    EXPECT_EQ(parsed.tracks.size(), 3u);
    EXPECT_EQ(parsed.clips.size(), 6u);
    expectUniqueIdentifiers(parsed);
    expectReadableLiveSet(text);
    // Two inner identifiers per clip and one per track, from 5001 on.
    EXPECT_EQ(parsed.nextPointeeId, 5000 + 3 * (1 + 2) + 1);
}

TEST(LiveSet, ManyTracksRenumberTrackIdentifiersOfAThousandAndMore)
{
    std::vector<AlsTrack> tracks(905, AlsTrack{QStringLiteral("T"), 0, false, QString(), 48000, 10, {}});
    const Parsed parsed = parse(buildSet(bareTemplate(), tracks, 120.0, 4, 4));
    ASSERT_TRUE(parsed.wellFormed);
    EXPECT_EQ(parsed.tracks.size(), 905u);
    expectUniqueIdentifiers(parsed);
}

TEST(LiveSet, TemplatesWithoutTheRequiredAnchorsAreRefused)
{
    const QString message = QStringLiteral("O modelo do Ableton não tem uma pista de áudio com um clipe no arranjo.");
    const QString bare = bareTemplate();
    QString clipInSecondTrack = bare;
    clipInSecondTrack.replace(QStringLiteral("<AudioClip Id=\"3\" Time=\"8\">"), QStringLiteral("<AudioClip>"));
    clipInSecondTrack.replace(QStringLiteral("\t\t</Tracks>"),
                              QStringLiteral("\t\t\t<AudioTrack Id=\"8\">\n<AudioClip Id=\"1\" Time=\"0\"></AudioClip>"
                                             "\n\t\t\t</AudioTrack>\n\t\t</Tracks>"));
    const QString cases[] = {
        QString(),
        QString(bare).replace(QStringLiteral("\t\t\t<AudioTrack"), QStringLiteral("\t\t<AudioTrack")),
        QString(bare).replace(QStringLiteral("</AudioTrack>\n"), QStringLiteral("</AudioTrack>")),
        QString(bare).replace(QStringLiteral("<AudioClip Id=\"3\" Time=\"8\">"), QStringLiteral("<AudioClip>")),
        clipInSecondTrack,
        QString(bare).replace(QStringLiteral("NextPointeeId Value=\"5000\""), QStringLiteral("NextPointeeId")),
        QString(bare).replace(QStringLiteral("Value=\"5000\""), QStringLiteral("Value=\"99999999999999999999\"")),
        QString(bare).replace(QStringLiteral("Value=\"5000\""), QStringLiteral("Value=\"9223372036854775807\"")),
    };
    AlsTrack track{QStringLiteral("T"), 0, false, QString(), 48000, 10, {{0, 10}}};
    EXPECT_EQ(testkit::errorOf([&] { buildSet(QChar(0xD800) + bare, {track}, 120.0, 4, 4); }),
              QStringLiteral("Modelo do Ableton ilegível."));
    for (const QString& text : cases) {
        try {
            buildSet(text, {track}, 120.0, 4, 4);
            ADD_FAILURE() << "accepted: " << text.left(200).toStdString();
        } catch (const ArchiveError& error) {
            EXPECT_EQ(error.message(), message);
        }
    }
}

TEST(LiveSet, TheTrackAndClipCopiedForEveryTrackAndClipAreHeldToTheirBounds)
{
    const QString trackTooLarge =
        QStringLiteral("Modelo do Ableton grande demais: a primeira pista de áudio passa de 4 MiB.");
    const QString clipTooLarge =
        QStringLiteral("Modelo do Ableton grande demais: o primeiro clipe dessa pista passa de 1 MiB.");
    using testkit::Padded;
    struct Case {
        const char* name;
        Padded where;
        std::int64_t size;
        QString refusal; // empty: the set is written
    };
    const Case cases[] = {
        {"clip at its bound", Padded::Clip, kClipPieceLimit, {}},
        {"clip one byte over", Padded::Clip, kClipPieceLimit + 1, clipTooLarge},
        {"track at its bound", Padded::Track, kTrackPieceLimit, {}},
        {"track one byte over", Padded::Track, kTrackPieceLimit + 1, trackTooLarge},
        // A 13 KB file whose clip is 8 MiB of blanks, copied once per clip of the song.
        {"8 MiB clip", Padded::Clip, std::int64_t{8} << 20, trackTooLarge},
        // Past the pattern engine's match limit, where a lazy search reported no track at all.
        {"16 MiB clip", Padded::Clip, std::int64_t{16} << 20, trackTooLarge},
    };
    Fixture f;
    const AlsTrack track{QStringLiteral("T"), 0, false, f.wav(QStringLiteral("a.wav")), 48000, 10, {{0, 5}, {5, 10}}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const QString text = gunzipBytes(testkit::paddedLiveSet(c.where, c.size));
        if (!c.refusal.isEmpty()) {
            EXPECT_EQ(testkit::errorOf([&] { buildSet(text, {track}, 120, 4, 4); }), c.refusal);
            continue;
        }
        const QString set = buildSet(text, {track}, 120, 4, 4);
        const Parsed parsed = parse(set);
        ASSERT_TRUE(parsed.wellFormed);
        EXPECT_EQ(parsed.tracks.size(), 1u);
        EXPECT_EQ(parsed.clips.size(), 2u);
        expectUniqueIdentifiers(parsed);
        expectReadableLiveSet(set);
    }

    // The bound is on the UTF-8 text: one two-byte letter in place of a blank
    // puts the clip at its bound one byte over.
    QString accented = gunzipBytes(testkit::paddedLiveSet(Padded::Clip, kClipPieceLimit));
    const QString inner = QStringLiteral("<Inner Id=\"4001\" />\n");
    accented[accented.indexOf(inner) + inner.size()] = QChar(0xE7);
    EXPECT_EQ(testkit::errorOf([&] { buildSet(accented, {track}, 120, 4, 4); }), clipTooLarge);
}

// A song of `count` V-Tracks of `clips` clips each, playing WAVs that are not there.
std::vector<AlsTrack> song(int count, int clips)
{
    AlsTrack track{QStringLiteral("V-Track"), 0, false, QStringLiteral("/nowhere/v.wav"), 48000, 0, {}, 0};
    for (int c = 0; c < clips; ++c)
        track.clips.emplace_back(c * 1000, c * 1000 + 500);
    track.frames = clips * 1000;
    return std::vector<AlsTrack>(static_cast<std::size_t>(count), track);
}

// How often a build asks whether to stop.
int asksOf(const QString& templateText, const std::vector<AlsTrack>& tracks)
{
    int asked = 0;
    buildSet(templateText, tracks, 120, 4, 4, [&] {
        ++asked;
        return false;
    });
    return asked;
}

TEST(LiveSet, TemplatesWhosePiecesRepeatAreHeldToTheSetsBound)
{
    const QString tooLarge =
        QStringLiteral("Modelo do Ableton grande demais para esta música: o Live Set passaria de 256 MiB.");
    const QString builtIn = builtInText();
    struct Case {
        const char* name;
        int trackCopies;
        int clipCopies;
        bool refused; // for a song of 16 V-Tracks of 8 clips
    };
    const Case cases[] = {
        // Every copy of the track gets all 16 tracks, every copy of the clip all 8 clips.
        {"clip 900 times in the track", 1, 900, true},
        {"track 2000 times", 2000, 1, true},
        {"both", 8, 900, true},
        {"a few repeats", 3, 2, false},
    };
    const std::vector<AlsTrack> tracks = song(16, 8);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const QString text = testkit::repeatedPieces(builtIn, c.trackCopies, c.clipCopies);
        if (c.refused) {
            int asked = 0;
            EXPECT_EQ(testkit::errorOf([&] {
                          buildSet(text, tracks, 120, 4, 4, [&] {
                              ++asked;
                              return false;
                          });
                      }),
                      tooLarge);
            EXPECT_EQ(asked, 0) << "refused only after building began";
            continue;
        }
        const QString set = buildSet(text, tracks, 120, 4, 4);
        const Parsed parsed = parse(set);
        ASSERT_TRUE(parsed.wellFormed);
        const auto copies = static_cast<std::size_t>(c.trackCopies * 16);
        EXPECT_EQ(parsed.tracks.size(), copies);
        EXPECT_EQ(parsed.clips.size(), copies * static_cast<std::size_t>(c.clipCopies * 8));
        expectReadableLiveSet(set);
    }
}

TEST(LiveSet, TheSetsBoundHoldsForWhatIsWrittenToTheByte)
{
    const QString tooLarge =
        QStringLiteral("Modelo do Ableton grande demais para esta música: o Live Set passaria de 256 MiB.");
    // The clip's path is empty in the template: what the copies weigh only grows with the WAV's path.
    const QString text = QString(bareTemplate())
                             .replace(QStringLiteral("<Inner Id=\"4001\" />"),
                                      QStringLiteral("<Inner Id=\"4001\" /><Path Value=\"\" />"));
    const std::vector<AlsTrack> tracks = song(4, 3);
    const QString set = buildSet(text, tracks, 120, 4, 4);
    const std::int64_t size = set.toUtf8().size();
    EXPECT_EQ(buildSet(text, tracks, 120, 4, 4, {}, size), set);
    EXPECT_EQ(testkit::errorOf([&] { buildSet(text, tracks, 120, 4, 4, {}, size - 1); }), tooLarge);

    // Long paths pass the bound while the copies are made: refused there, not after.
    std::vector<AlsTrack> longPaths = tracks;
    for (AlsTrack& track : longPaths)
        track.wav = QStringLiteral("/") + QString(5000, QChar(0xE7)) + QStringLiteral(".wav");
    const int wholeRun = asksOf(text, longPaths);
    int asked = 0;
    const auto counted = [&] {
        ++asked;
        return false;
    };
    EXPECT_EQ(testkit::errorOf([&] { buildSet(text, longPaths, 120, 4, 4, counted, size + 20000); }), tooLarge);
    EXPECT_GT(asked, 0);
    EXPECT_LT(asked, wholeRun / 2);
}

TEST(LiveSet, AStopAskedForAtAnyPointEndsTheBuildThere)
{
    const QString text = testkit::repeatedPieces(bareTemplate(), 3, 2);
    const std::vector<AlsTrack> tracks = song(3, 2);
    const int asks = asksOf(text, tracks);
    // At least before every track and clip, and as each further copy of the track is made.
    EXPECT_GT(asks, 3 + 3 * 2);
    EXPECT_GE(asks - asksOf(testkit::repeatedPieces(bareTemplate(), 1, 2), tracks), 2);
    for (int stopAt = 1; stopAt <= asks; ++stopAt) {
        int asked = 0;
        EXPECT_THROW(buildSet(text, tracks, 120, 4, 4, [&] { return ++asked == stopAt; }), CancellationError)
            << stopAt;
        EXPECT_EQ(asked, stopAt);
    }
}

} // namespace
} // namespace tapegrove

#include "exporters/tempo_midi.h"

#include "testing/error_text.h"
#include "testing/limited_folder.h"
#include "testing/song_values.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QTemporaryDir>
#include <QtEndian>

#include <gtest/gtest.h>

namespace tapegrove {
namespace {

using testkit::errorOf;
using testkit::tempoEntry;

constexpr int k44 = 19; // 4/4
constexpr int k34 = 18; // 3/4
constexpr int k68 = 29; // 6/8
constexpr int k78 = 30; // 7/8
constexpr int k18 = 24; // 1/8

MusicProject songWith(std::vector<TempoCandidate> entries, const QString& name = QStringLiteral("SONG 01"))
{
    MusicProject song;
    song.name = name;
    song.metadata.tempoCandidates = std::move(entries);
    return song;
}

QByteArray hex(const char* text)
{
    return QByteArray::fromHex(text);
}

// What mido makes of a file: format, division, and every message of its one
// track as "<absolute tick> <type> <fields>".
struct MidoView {
    bool ok = false;
    QString error;
    int type = -1;
    int division = 0;
    int tracks = 0;
    QStringList messages;
};

MidoView readWithMido(const QString& path)
{
    static const char* const kScript = R"PY(
import json, sys, mido
f = mido.MidiFile(sys.argv[1])
out = {'type': f.type, 'division': f.ticks_per_beat, 'tracks': len(f.tracks), 'messages': []}
for track in f.tracks:
    tick = 0
    for m in track:
        tick += m.time
        if m.type == 'track_name':
            text = '%d track_name %s' % (tick, m.name)
        elif m.type == 'time_signature':
            text = '%d time_signature %d/%d %d %d' % (tick, m.numerator, m.denominator,
                                                    m.clocks_per_click, m.notated_32nd_notes_per_beat)
        elif m.type == 'set_tempo':
            text = '%d set_tempo %d' % (tick, m.tempo)
        else:
            text = '%d %s' % (tick, m.type)
        out['messages'].append(text)
json.dump(out, sys.stdout)
)PY";
    MidoView view;
    QProcess process;
    process.start(QStringLiteral("/usr/bin/python3"), {QStringLiteral("-c"), QString::fromUtf8(kScript), path});
    if (!process.waitForFinished(60000) || process.exitCode() != 0) {
        view.error = QString::fromUtf8(process.readAllStandardError());
        return view;
    }
    const QJsonObject object = QJsonDocument::fromJson(process.readAllStandardOutput()).object();
    view.ok = true;
    view.type = object.value(QStringLiteral("type")).toInt();
    view.division = object.value(QStringLiteral("division")).toInt();
    view.tracks = object.value(QStringLiteral("tracks")).toInt();
    for (const QJsonValue& message : object.value(QStringLiteral("messages")).toArray())
        view.messages.append(message.toString());
    return view;
}

MidoView readBytesWithMido(const QByteArray& bytes)
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("t.mid"));
    QFile file(path);
    EXPECT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(bytes);
    file.close();
    return readWithMido(path);
}

TEST(TempoMIDITest, OneEntryGivesTheSixtyBytesOfTheExample)
{
    const std::optional<QByteArray> bytes = TempoMIDI::data(songWith({tempoEntry(1200, 0, k44)}));
    ASSERT_TRUE(bytes);
    const QByteArray expected = hex("4D546864000000060000000101E0"
                                    "4D54726B00000026"
                                    "00FF030F")
                                + QByteArray("Tempo - SONG 01") + hex("00FF58040402180800FF510307A12000FF2F00");
    EXPECT_EQ(bytes->toHex(' '), expected.toHex(' '));
    EXPECT_EQ(bytes->size(), 60);
}

TEST(TempoMIDITest, ASecondEntryAddsItsChangesAtTheBarOfTheMeterBefore)
{
    const std::optional<QByteArray> bytes =
        TempoMIDI::data(songWith({tempoEntry(1200, 0, k44), tempoEntry(900, 8, k34)}));
    ASSERT_TRUE(bytes);
    // 8 bars of 4/4 = 15360 ticks = F8 00; the tempo follows at the same tick.
    EXPECT_TRUE(bytes->endsWith(hex("F800FF58040302180800FF51030A2C2B00FF2F00"))) << bytes->toHex(' ').constData();
    EXPECT_EQ(qFromBigEndian<quint32>(bytes->constData() + 18), static_cast<quint32>(bytes->size() - 22));
}

TEST(TempoMIDITest, AnEmptyTableGivesNoBytesAndNoFile)
{
    QTemporaryDir dir;
    EXPECT_FALSE(TempoMIDI::data(songWith({})));
    EXPECT_FALSE(TempoMIDI::write(songWith({}), dir.path()));
    EXPECT_TRUE(QDir(dir.path()).isEmpty());
}

TEST(TempoMIDITest, EventsAsMidoReadsThem)
{
    struct Case {
        const char* what;
        std::vector<TempoCandidate> entries;
        QStringList expected; // after the track name
    };
    const std::vector<Case> cases = {
        {"one entry",
         {tempoEntry(1200, 0, k44)},
         {"0 time_signature 4/4 24 8", "0 set_tempo 500000", "0 end_of_track"}},
        {"meter change only",
         {tempoEntry(1200, 0, k44), tempoEntry(1200, 4, k34)},
         {"0 time_signature 4/4 24 8", "0 set_tempo 500000", "7680 time_signature 3/4 24 8", "7680 end_of_track"}},
        {"tempo change only",
         {tempoEntry(1200, 0, k44), tempoEntry(925, 2, k44)},
         {"0 time_signature 4/4 24 8", "0 set_tempo 500000", "3840 set_tempo 648649", "3840 end_of_track"}},
        {"a repeated entry still moves the position",
         {tempoEntry(1200, 0, k44), tempoEntry(1200, 2, k44), tempoEntry(1200, 3, k34), tempoEntry(600, 5, k34)},
         {"0 time_signature 4/4 24 8", "0 set_tempo 500000", "5760 time_signature 3/4 24 8", "8640 set_tempo 1000000",
          "8640 end_of_track"}},
        {"6/8 from bar 1 to bar 3",
         {tempoEntry(1200, 0, k68), tempoEntry(1000, 2, k68)},
         {"0 time_signature 6/8 24 8", "0 set_tempo 500000", "2880 set_tempo 600000", "2880 end_of_track"}},
        {"7/8 bars, then 1/8 bars (deltas of 240 ticks)",
         {tempoEntry(1200, 0, k78), tempoEntry(1200, 1, k18), tempoEntry(1300, 2, k18)},
         {"0 time_signature 7/8 24 8", "0 set_tempo 500000", "1680 time_signature 1/8 24 8", "1920 set_tempo 461538",
          "1920 end_of_track"}},
        {"slowest and fastest tempos",
         {tempoEntry(250, 0, 0), tempoEntry(2500, 1, 0)},
         {"0 time_signature 1/1 24 8", "0 set_tempo 2400000", "1920 set_tempo 240000", "1920 end_of_track"}},
    };
    for (const Case& c : cases) {
        const std::optional<QByteArray> bytes = TempoMIDI::data(songWith(c.entries));
        ASSERT_TRUE(bytes) << c.what;
        const MidoView view = readBytesWithMido(*bytes);
        ASSERT_TRUE(view.ok) << c.what << ": " << view.error.toStdString();
        EXPECT_EQ(view.type, 0);
        EXPECT_EQ(view.tracks, 1);
        EXPECT_EQ(view.division, 480);
        ASSERT_FALSE(view.messages.isEmpty());
        EXPECT_EQ(view.messages.front(), QStringLiteral("0 track_name Tempo - SONG 01")) << c.what;
        EXPECT_EQ(view.messages.mid(1), c.expected) << c.what;
    }
}

TEST(TempoMIDITest, DeltaTimesUseAsFewSevenBitGroupsAsNeeded)
{
    // One bar of 4/4 (1920 ticks) and then one bar of 1/8 (240 ticks).
    const std::optional<QByteArray> bytes = TempoMIDI::data(songWith(
        {tempoEntry(1200, 0, k44), tempoEntry(1300, 1, k44), tempoEntry(1400, 2, k18), tempoEntry(1500, 3, k18)}));
    ASSERT_TRUE(bytes);
    EXPECT_TRUE(bytes->contains(hex("8F00FF5103"))) << bytes->toHex(' ').constData();
    EXPECT_TRUE(bytes->contains(hex("8170FF5103"))) << bytes->toHex(' ').constData();
}

TEST(TempoMIDITest, TheTrackNameIsCutToOneHundredBytesOnACharacterBoundary)
{
    struct Case {
        QString name;
        int expectedLength;
    };
    const std::vector<Case> cases = {
        {QString(92, QLatin1Char('A')), 100},
        {QString(120, QLatin1Char('A')), 100},
        {QString(50, QChar(0x00E9)), 100}, // é: two bytes, 8 + 46 * 2
        {QString(40, QChar(0x20AC)), 98},  // €: three bytes, 8 + 30 * 3
    };
    for (const Case& c : cases) {
        const std::optional<QByteArray> bytes = TempoMIDI::data(songWith({tempoEntry(1200, 0, k44)}, c.name));
        ASSERT_TRUE(bytes);
        ASSERT_EQ(bytes->mid(22, 3), hex("00FF03"));
        EXPECT_EQ(static_cast<unsigned char>(bytes->at(25)), c.expectedLength) << c.name.toStdString();
        const QByteArray text = bytes->mid(26, c.expectedLength);
        EXPECT_EQ(QString::fromUtf8(text).toUtf8(), text) << "a character was cut";
        const MidoView view = readBytesWithMido(*bytes);
        EXPECT_TRUE(view.ok) << view.error.toStdString();
    }
}

TEST(TempoMIDITest, EntriesOutsideTheReadersRangesNeverBreakTheFile)
{
    // Tempo 0 and below, a tempo beyond 24 bits, beat codes whose denominator
    // is 0 or 2^63, bars that go backwards or very far.
    const std::vector<TempoCandidate> entries = {
        tempoEntry(0, 0, 600),
        tempoEntry(-5, 1, -1),
        tempoEntry(1, 2, 8 * 63),
        tempoEntry(1200, 0, 8 * 40),
        tempoEntry(1200, 900000000, k44),
        tempoEntry(1200, 2000000000, k44),
        tempoEntry(900, 2100000000, 7),
    };
    const std::optional<QByteArray> bytes = TempoMIDI::data(songWith(entries));
    ASSERT_TRUE(bytes);
    const MidoView view = readBytesWithMido(*bytes);
    ASSERT_TRUE(view.ok) << view.error.toStdString();
    EXPECT_TRUE(view.messages.contains(QStringLiteral("0 set_tempo 16777215")))
        << view.messages.join(u'\n').toStdString();
    EXPECT_EQ(view.messages.back().section(u' ', 1), QStringLiteral("end_of_track"));
}

TEST(TempoMIDITest, WriteNamesTheFileAfterTheSongAndItsFirstTempo)
{
    QTemporaryDir dir;
    const MusicProject song = songWith({tempoEntry(925, 0, k44), tempoEntry(1200, 4, k44)});
    const std::optional<QString> path = TempoMIDI::write(song, dir.path());
    ASSERT_TRUE(path);
    EXPECT_EQ(QFileInfo(*path).fileName(), QStringLiteral("Tempo - SONG 01 (92_5 BPM).mid"));
    QFile file(*path);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    EXPECT_EQ(file.readAll(), *TempoMIDI::data(song));
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot).size(), 1);

    EXPECT_EQ(TempoMIDI::fileName(songWith({tempoEntry(1200, 0, k44)}, QStringLiteral("A/B"))),
              QStringLiteral("Tempo - A_B (120 BPM).mid"));
    // Eighty letters of four bytes each would pass the 255-byte limit.
    const QString longName = TempoMIDI::fileName(
        songWith({tempoEntry(1200, 0, k44)}, QString::fromUcs4(std::u32string(90, U'\U00020000').c_str())));
    EXPECT_LE(longName.toUtf8().size(), 255);
    EXPECT_TRUE(longName.endsWith(QStringLiteral(".mid")));
    // A name of one character too long for the room keeps its letter, not
    // "Tempo - .mid".
    const QString accents = QStringLiteral("a") + QString::fromUtf8("\u0301").repeated(200);
    const QString accented = TempoMIDI::fileName(songWith({tempoEntry(1200, 0, k44)}, accents));
    EXPECT_LE(accented.toUtf8().size(), 255);
    EXPECT_TRUE(accented.startsWith(QStringLiteral("Tempo - a\u0301"))) << accented.toStdString();
    EXPECT_TRUE(accented.endsWith(QStringLiteral(".mid")));
}

TEST(TempoMIDITest, WriteNeverReplacesAFileAndReportsFileSystemFailures)
{
    QTemporaryDir dir;
    const MusicProject song = songWith({tempoEntry(1200, 0, k44)});
    ASSERT_TRUE(TempoMIDI::write(song, dir.path()));
    EXPECT_EQ(errorOf([&] { TempoMIDI::write(song, dir.path()); }),
              QStringLiteral("Destino já existe: Tempo - SONG 01 (120 BPM).mid."));
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot).size(), 1);

    EXPECT_TRUE(errorOf([&] {
                    TempoMIDI::write(song, dir.filePath(QStringLiteral("falta")));
                }).startsWith(QStringLiteral("Falha ao criar ")));

    const testkit::LimitedFolder locked = testkit::LimitedFolder::readOnly(dir.path());
    if (!locked.available())
        GTEST_SKIP() << "no read-only folder on this machine";
    EXPECT_TRUE(errorOf([&] { TempoMIDI::write(song, locked.path()); }).startsWith(QStringLiteral("Falha ao criar ")));
    EXPECT_TRUE(QDir(locked.path()).isEmpty());
}

} // namespace
} // namespace tapegrove

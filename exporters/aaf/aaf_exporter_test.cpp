#include "exporters/aaf/aaf_exporter.h"

#include "exporters/aaf/aaf_schema.h"
#include "exporters/aaf/test_support.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>

#include "testing/qt_printers.h"

#include <gtest/gtest.h>

#include <map>
#include <memory>
#include <set>

namespace tapegrove {
namespace {

using testkit::le;
using testkit::parseProperties;

QByteArray pattern(qsizetype size, int seed)
{
    QByteArray bytes(size, '\0');
    for (qsizetype i = 0; i < size; ++i)
        bytes[i] = static_cast<char>((i * 31 + seed * 7 + i / 251) & 0xFF);
    return bytes;
}

AAFIdentity fixedIdentity()
{
    auto counter = std::make_shared<unsigned>(0);
    return {[counter] { return QUuid(0xA0000000u + ++*counter, 0x1234, 0x5678, 9, 8, 7, 6, 5, 4, 3, 2); },
            QDateTime(QDate(2026, 12, 16), QTime(11, 22, 33), Qt::UTC)};
}

// Channel `channel` of interleaved samples of `width` bytes.
QByteArray channelOf(const QByteArray& samples, int channels, int width, int channel)
{
    QByteArray out;
    for (qsizetype at = static_cast<qsizetype>(channel) * width; at < samples.size(); at += channels * width)
        out.append(samples.mid(at, width));
    return out;
}

// sox's reading of one channel of a WAV, as raw little-endian samples.
QByteArray soxChannel(const QString& wav, int channel)
{
    QProcess sox;
    sox.start(QStringLiteral("sox"), {wav, QStringLiteral("-t"), QStringLiteral("raw"), QStringLiteral("-"),
                                      QStringLiteral("remix"), QString::number(channel + 1)});
    sox.waitForFinished(60000);
    return sox.readAllStandardOutput();
}

// ---- A test-side reader of the written object graph ------------------------

struct Segment {
    int classNumber = 0;
    std::int64_t length = 0;
    QByteArray dataDefinition;
    QByteArray sourceID;
    std::uint32_t sourceSlot = 0;
    std::vector<Segment> components;
};

struct Slot {
    std::uint32_t id = 0;
    std::optional<QString> name;
    std::optional<std::uint32_t> physical;
    QByteArray editRate;
    Segment segment;
};

struct Descriptor {
    int classNumber = 0;
    std::int64_t length = 0;
    QByteArray summary;
    QString url;
    QByteArray containerFormat;
    std::uint32_t bits = 0;
    std::uint16_t blockAlign = 0;
};

struct Mob {
    int classNumber = 0;
    QByteArray id;
    QString name;
    std::vector<Slot> mobSlots;
    std::optional<Descriptor> descriptor;
    QByteArray usage;
};

struct Graph {
    QString error;
    std::vector<Mob> mobs;                    // in set-index order
    std::map<QByteArray, QByteArray> essence; // MobID -> Data-2702 content
    QByteArray dataDefinitions;               // the Dictionary's index streams
    QByteArray containerDefinitions;
    QString platform;

    const Mob* mob(const QByteArray& id) const
    {
        for (const Mob& m : mobs)
            if (m.id == id)
                return &m;
        return nullptr;
    }
    std::vector<const Mob*> ofClass(int number) const
    {
        std::vector<const Mob*> out;
        for (const Mob& m : mobs)
            if (m.classNumber == number)
                out.push_back(&m);
        return out;
    }
};

class Reader {
public:
    explicit Reader(const testkit::OleReport& report) : m_report(report) {}

    Graph read()
    {
        Graph graph;
        const auto root = props(QString());
        if (testkit::aafText(root.value(0x0002)) != QLatin1String("Header-2")) {
            graph.error = QStringLiteral("root");
            return graph;
        }
        const auto header = props(QStringLiteral("Header-2"));
        const QString content = QStringLiteral("Header-2/") + testkit::aafText(header.value(0x3B03));
        const QString identification = QStringLiteral("Header-2/Identifi-ionList-3b06{0}");
        graph.platform = testkit::aafText(props(identification).value(0x3C08));
        const QString dictionary = QStringLiteral("Header-2/Dictionary-3b04/");
        graph.dataDefinitions = stream(dictionary + QStringLiteral("DataDefinitions-2605 index"));
        graph.containerDefinitions = stream(dictionary + QStringLiteral("Containe-nitions-2608 index"));

        const QByteArray index = stream(content + QStringLiteral("/Mobs-1901 index"));
        const auto n = static_cast<qsizetype>(le(index, 0, 4));
        for (qsizetype i = 0; i < n; ++i) {
            const auto key = le(index, 15 + 40 * i, 4);
            const QByteArray id = index.mid(15 + 40 * i + 8, 32);
            const QString path = content + QStringLiteral("/Mobs-1901{") + QString::number(key, 16) + QLatin1Char('}');
            Mob mob = readMob(path);
            if (mob.id != id)
                graph.error = QStringLiteral("set key differs from MobID at ") + path;
            graph.mobs.push_back(std::move(mob));
        }
        const QByteArray essenceIndex = stream(content + QStringLiteral("/EssenceData-1902 index"));
        for (qsizetype i = 0; !essenceIndex.isEmpty() && i < static_cast<qsizetype>(le(essenceIndex, 0, 4)); ++i) {
            const QString path = content + QStringLiteral("/EssenceData-1902{")
                                 + QString::number(le(essenceIndex, 15 + 40 * i, 4), 16) + QLatin1Char('}');
            const QByteArray id = props(path).value(0x2701);
            if (id != essenceIndex.mid(15 + 40 * i + 8, 32))
                graph.error = QStringLiteral("essence key");
            graph.essence[id] = stream(path + QStringLiteral("/Data-2702"));
        }
        return graph;
    }

private:
    QByteArray stream(const QString& path) const { return m_report.streams.value(path); }
    testkit::Properties props(const QString& storage) const
    {
        return parseProperties(
            stream(storage.isEmpty() ? QStringLiteral("properties") : storage + QStringLiteral("/properties")));
    }
    int classOf(const QString& storage) const
    {
        return static_cast<std::uint8_t>(m_report.clsids.value(storage).at(7));
    }

    Segment readSegment(const QString& path) const
    {
        Segment segment;
        const auto p = props(path);
        segment.classNumber = classOf(path);
        segment.length = static_cast<std::int64_t>(le(p.value(0x0202), 0, 8));
        segment.dataDefinition = p.value(0x0201);
        segment.sourceID = p.value(0x1101);
        if (p.find(0x1102))
            segment.sourceSlot = static_cast<std::uint32_t>(le(p.value(0x1102), 0, 4));
        if (p.find(0x1001)) {
            const QString components = testkit::aafText(p.value(0x1001));
            const QByteArray index = stream(path + QLatin1Char('/') + components + QStringLiteral(" index"));
            for (std::uint64_t i = 0; i < le(index, 0, 4); ++i)
                segment.components.push_back(readSegment(path + QLatin1Char('/') + components + QLatin1Char('{')
                                                         + QString::number(le(index, 12 + 4 * i, 4), 16)
                                                         + QLatin1Char('}')));
        }
        return segment;
    }

    Mob readMob(const QString& path) const
    {
        Mob mob;
        const auto p = props(path);
        mob.classNumber = classOf(path);
        mob.id = p.value(0x4401);
        mob.name = testkit::aafText(p.value(0x4402));
        mob.usage = p.value(0x4408);
        const QString slotsName = testkit::aafText(p.value(0x4403));
        const QByteArray index = stream(path + QLatin1Char('/') + slotsName + QStringLiteral(" index"));
        for (std::uint64_t i = 0; i < le(index, 0, 4); ++i) {
            const QString slotPath = path + QLatin1Char('/') + slotsName + QLatin1Char('{')
                                     + QString::number(le(index, 12 + 4 * i, 4), 16) + QLatin1Char('}');
            const auto s = props(slotPath);
            Slot slot;
            slot.id = static_cast<std::uint32_t>(le(s.value(0x4801), 0, 4));
            if (s.find(0x4802))
                slot.name = testkit::aafText(s.value(0x4802));
            if (s.find(0x4804))
                slot.physical = static_cast<std::uint32_t>(le(s.value(0x4804), 0, 4));
            slot.editRate = s.value(0x4B01);
            slot.segment = readSegment(slotPath + QLatin1Char('/') + testkit::aafText(s.value(0x4803)));
            mob.mobSlots.push_back(std::move(slot));
        }
        if (p.find(0x4701)) {
            const QString d = path + QLatin1Char('/') + testkit::aafText(p.value(0x4701));
            const auto dp = props(d);
            Descriptor descriptor;
            descriptor.classNumber = classOf(d);
            descriptor.length = static_cast<std::int64_t>(le(dp.value(0x3002), 0, 8));
            descriptor.summary = dp.value(0x3801);
            descriptor.containerFormat = dp.value(0x3004);
            if (dp.find(0x3D01))
                descriptor.bits = static_cast<std::uint32_t>(le(dp.value(0x3D01), 0, 4));
            if (dp.find(0x3D0A))
                descriptor.blockAlign = static_cast<std::uint16_t>(le(dp.value(0x3D0A), 0, 2));
            if (dp.find(0x2F01)) {
                const QString locators = testkit::aafText(dp.value(0x2F01));
                descriptor.url =
                    testkit::aafText(props(d + QLatin1Char('/') + locators + QStringLiteral("{0}")).value(0x4001));
            }
            mob.descriptor = descriptor;
        }
        return mob;
    }

    const testkit::OleReport& m_report;
};

Graph readGraph(const QString& path, testkit::OleReport* keep = nullptr)
{
    const testkit::OleReport report = testkit::readOle(path);
    if (!report.ok) {
        Graph graph;
        graph.error = report.error;
        return graph;
    }
    Graph graph = Reader(report).read();
    if (keep)
        *keep = report;
    return graph;
}

// Does the set index (16-byte keys) list `key`?
bool listsKey(const QByteArray& index, const QByteArray& key)
{
    for (std::uint64_t i = 0; !index.isEmpty() && i < le(index, 0, 4); ++i)
        if (index.mid(static_cast<qsizetype>(15 + 24 * i + 8), 16) == key)
            return true;
    return false;
}

QStringList withAudioFolder(QStringList names)
{
    names << QStringLiteral("Audio Files");
    names.sort();
    return names;
}

struct Fixture {
    QTemporaryDir dir;
    QString path(const QString& name) const { return dir.filePath(name); }
    QUrl wav(const QString& name, int channels, int bits, const QByteArray& samples, int rate = 48000) const
    {
        testkit::writeFile(path(name), testkit::pcmWav(channels, rate, bits, samples));
        return QUrl::fromLocalFile(path(name));
    }
    QStringList audioFiles() const
    {
        return QDir(path(QStringLiteral("Audio Files")))
            .entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot, QDir::Name);
    }
    QStringList top() const
    {
        return QDir(dir.path())
            .entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot, QDir::Name);
    }
};

// ---- The written graph ----------------------------------------------------

TEST(AafExporter, LinkedStereoAndMonoTracks)
{
    Fixture f;
    const QByteArray bass = pattern(2 * 2 * 1000, 1); // 16-bit stereo, 1000 frames
    const QByteArray kick = pattern(3 * 1500, 2);     // 24-bit mono, 1500 frames
    const std::vector<AAFTrack> tracks{
        {QStringLiteral("Bass"), f.wav(QStringLiteral("Bass.wav"), 2, 16, bass), 2, 1000, 0},
        {QStringLiteral("Kick"), f.wav(QStringLiteral("Kick drum.wav"), 1, 24, kick), 1, 1200, 480},
    };
    const QString out = f.path(QStringLiteral("Song.aaf"));
    AAFExporter::write(QStringLiteral("Song"), tracks, 48000, QUrl::fromLocalFile(out), false, {}, fixedIdentity());

    EXPECT_EQ(f.audioFiles(), (QStringList{QStringLiteral("Bass.L.wav"), QStringLiteral("Bass.R.wav"),
                                           QStringLiteral("Kick drum.wav")}));
    EXPECT_EQ(testkit::readFile(f.path(QStringLiteral("Audio Files/Kick drum.wav"))),
              testkit::readFile(f.path(QStringLiteral("Kick drum.wav"))));
    EXPECT_EQ(soxChannel(f.path(QStringLiteral("Audio Files/Bass.L.wav")), 0), channelOf(bass, 2, 2, 0));
    EXPECT_EQ(soxChannel(f.path(QStringLiteral("Audio Files/Bass.R.wav")), 0), channelOf(bass, 2, 2, 1));

    const Graph graph = readGraph(out);
    ASSERT_TRUE(graph.error.isEmpty()) << graph.error.toStdString();
    EXPECT_EQ(graph.platform, QStringLiteral("Linux"));
    ASSERT_EQ(graph.mobs.size(), 7u);
    EXPECT_TRUE(graph.essence.empty());
    const Mob& composition = graph.mobs[0];
    EXPECT_EQ(composition.classNumber, 0x35);
    EXPECT_EQ(composition.name, QStringLiteral("Song"));
    EXPECT_EQ(composition.usage, aafAUID(u"0d010102-0101-0700-060e-2b3404010101"));
    ASSERT_EQ(composition.mobSlots.size(), 3u);

    const struct {
        const char* name;
        std::int64_t offset, frames, fileFrames;
        const char* file;
    } expected[] = {{"Bass L", 0, 1000, 1000, "Bass.L.wav"},
                    {"Bass R", 0, 1000, 1000, "Bass.R.wav"},
                    {"Kick", 480, 1200, 1500, "Kick%20drum.wav"}};
    for (std::size_t i = 0; i < 3; ++i) {
        const auto& row = expected[i];
        const Slot& slot = composition.mobSlots[i];
        EXPECT_EQ(slot.id, i + 1);
        EXPECT_EQ(slot.name, QString::fromLatin1(row.name));
        EXPECT_EQ(slot.physical, std::optional<std::uint32_t>(static_cast<std::uint32_t>(i + 1)));
        EXPECT_EQ(slot.editRate, QByteArray::fromHex("80BB000001000000"));
        const Segment& sequence = slot.segment;
        EXPECT_EQ(sequence.classNumber, 0x0F);
        EXPECT_EQ(sequence.length, row.offset + row.frames);
        ASSERT_EQ(sequence.components.size(), row.offset > 0 ? 2u : 1u);
        if (row.offset > 0) {
            EXPECT_EQ(sequence.components[0].classNumber, 0x09);
            EXPECT_EQ(sequence.components[0].length, row.offset);
        }
        const Segment& clip = sequence.components.back();
        EXPECT_EQ(clip.classNumber, 0x11);
        EXPECT_EQ(clip.length, row.frames);
        EXPECT_EQ(clip.sourceSlot, 1u);
        // Every segment names DataDef_Sound, which the Dictionary holds.
        EXPECT_TRUE(listsKey(graph.dataDefinitions, clip.dataDefinition.mid(5)));

        const Mob* master = graph.mob(clip.sourceID);
        ASSERT_NE(master, nullptr);
        EXPECT_EQ(master->classNumber, 0x36);
        EXPECT_EQ(master->name, QString::fromLatin1(row.name));
        ASSERT_EQ(master->mobSlots.size(), 1u);
        EXPECT_EQ(master->mobSlots[0].name, QString());
        EXPECT_FALSE(master->mobSlots[0].physical.has_value());
        EXPECT_EQ(master->mobSlots[0].segment.length, row.fileFrames);
        const Mob* source = graph.mob(master->mobSlots[0].segment.sourceID);
        ASSERT_NE(source, nullptr);
        EXPECT_EQ(source->classNumber, 0x37);
        EXPECT_EQ(source->name, QString::fromLatin1(row.name) + QStringLiteral(".PHYS"));
        EXPECT_EQ(source->mobSlots[0].segment.sourceID, QByteArray(32, '\0'));
        ASSERT_TRUE(source->descriptor.has_value());
        EXPECT_EQ(source->descriptor->classNumber, 0x2C);
        EXPECT_EQ(source->descriptor->length, row.fileFrames);
        EXPECT_EQ(source->descriptor->url, QStringLiteral("file://")
                                               + QString::fromUtf8(QUrl::toPercentEncoding(f.dir.path(), "/"))
                                               + QStringLiteral("/Audio%20Files/") + QString::fromLatin1(row.file));
        EXPECT_TRUE(listsKey(graph.containerDefinitions, source->descriptor->containerFormat.mid(5)));
        const QByteArray linked = testkit::readFile(QUrl(source->descriptor->url).toLocalFile());
        EXPECT_EQ(source->descriptor->summary, linked.first(36)) << row.name;
    }
    // Mob IDs are all distinct.
    std::set<QByteArray> ids;
    for (const Mob& m : graph.mobs)
        ids.insert(m.id);
    EXPECT_EQ(ids.size(), graph.mobs.size());
    EXPECT_EQ(f.top(), (QStringList{QStringLiteral("Audio Files"), QStringLiteral("Bass.wav"),
                                    QStringLiteral("Kick drum.wav"), QStringLiteral("Song.aaf")}));
}

TEST(AafExporter, EmbeddedChannelsAreTheWavSamples)
{
    Fixture f;
    const QByteArray stereo = pattern(3 * 2 * 50000, 3); // 24-bit stereo: large streams
    const QByteArray shortMono = pattern(2 * 100, 4);    // 16-bit mono: a small stream
    const std::vector<AAFTrack> tracks{
        {QStringLiteral("Pad"), f.wav(QStringLiteral("Pad.wav"), 2, 24, stereo), 2, 40000, 100},
        {QStringLiteral("Hit"), f.wav(QStringLiteral("Hit.wav"), 1, 16, shortMono), 1, 100, 0},
    };
    const QString out = f.path(QStringLiteral("E.aaf"));
    AAFExporter::write(QStringLiteral("E"), tracks, 48000, QUrl::fromLocalFile(out), true, {}, fixedIdentity());
    EXPECT_EQ(f.top(), (QStringList{QStringLiteral("E.aaf"), QStringLiteral("Hit.wav"), QStringLiteral("Pad.wav")}));

    const Graph graph = readGraph(out);
    ASSERT_TRUE(graph.error.isEmpty()) << graph.error.toStdString();
    ASSERT_EQ(graph.mobs.size(), 7u);
    ASSERT_EQ(graph.essence.size(), 3u);
    const std::vector<QByteArray> expected{channelOf(stereo, 2, 3, 0), channelOf(stereo, 2, 3, 1), shortMono};
    const std::vector<QByteArray> bySox{soxChannel(f.path(QStringLiteral("Pad.wav")), 0),
                                        soxChannel(f.path(QStringLiteral("Pad.wav")), 1),
                                        soxChannel(f.path(QStringLiteral("Hit.wav")), 0)};
    const Mob& composition = graph.mobs[0];
    ASSERT_EQ(composition.mobSlots.size(), 3u);
    for (std::size_t i = 0; i < 3; ++i) {
        const Mob* master = graph.mob(composition.mobSlots[i].segment.components.back().sourceID);
        ASSERT_NE(master, nullptr);
        const Mob* source = graph.mob(master->mobSlots[0].segment.sourceID);
        ASSERT_NE(source, nullptr);
        ASSERT_TRUE(source->descriptor.has_value());
        EXPECT_EQ(source->descriptor->classNumber, 0x48);
        EXPECT_EQ(source->descriptor->bits, i < 2 ? 24u : 16u);
        EXPECT_EQ(source->descriptor->blockAlign, i < 2 ? 3 : 2);
        EXPECT_EQ(source->descriptor->length, i < 2 ? 50000 : 100);
        ASSERT_EQ(graph.essence.count(source->id), 1u);
        EXPECT_EQ(graph.essence.at(source->id), expected[i]) << i;
        EXPECT_EQ(graph.essence.at(source->id), bySox[i]) << i;
    }
}

TEST(AafExporter, SameInputSameBytes)
{
    Fixture f;
    const std::vector<AAFTrack> tracks{
        {QStringLiteral("A"), f.wav(QStringLiteral("A.wav"), 2, 16, pattern(4 * 3000, 5)), 2, 3000, 10}};
    const QString a = f.path(QStringLiteral("a.aaf"));
    const QString b = f.path(QStringLiteral("b.aaf"));
    AAFExporter::write(QStringLiteral("T"), tracks, 48000, QUrl::fromLocalFile(a), true, {}, fixedIdentity());
    AAFExporter::write(QStringLiteral("T"), tracks, 48000, QUrl::fromLocalFile(b), true, {}, fixedIdentity());
    EXPECT_EQ(testkit::readFile(a), testkit::readFile(b));
    // Linked: the same once the first run's audio is out of the way.
    const QString c = f.path(QStringLiteral("c.aaf"));
    AAFExporter::write(QStringLiteral("T"), tracks, 48000, QUrl::fromLocalFile(c), false, {}, fixedIdentity());
    const QByteArray first = testkit::readFile(c);
    QDir(f.path(QStringLiteral("Audio Files"))).removeRecursively();
    AAFExporter::write(QStringLiteral("T"), tracks, 48000, QUrl::fromLocalFile(c), false, {}, fixedIdentity());
    EXPECT_EQ(testkit::readFile(c), first);
}

TEST(AafExporter, EmptyTrackList)
{
    for (bool embed : {false, true}) {
        Fixture f;
        const QString out = f.path(QStringLiteral("Empty.aaf"));
        AAFExporter::write(QStringLiteral("Nada"), {}, 44100, QUrl::fromLocalFile(out), embed, {});
        EXPECT_EQ(f.top(), QStringList{QStringLiteral("Empty.aaf")});
        const Graph graph = readGraph(out);
        ASSERT_TRUE(graph.error.isEmpty()) << graph.error.toStdString();
        ASSERT_EQ(graph.mobs.size(), 1u);
        EXPECT_TRUE(graph.mobs[0].mobSlots.empty());
        EXPECT_EQ(graph.mobs[0].name, QStringLiteral("Nada"));
    }
}

// ---- Names in "Audio Files" ----------------------------------------------

TEST(AafExporter, LinkedNamesNeverReplaceAnything)
{
    Fixture f;
    QDir().mkpath(f.path(QStringLiteral("Audio Files")));
    testkit::writeFile(f.path(QStringLiteral("Audio Files/Take.wav")), "mine");
    QFile::link(f.path(QStringLiteral("nowhere")), f.path(QStringLiteral("Audio Files/Take 2.wav")));
    testkit::writeFile(f.path(QStringLiteral("Audio Files/TAKE 3.wav")), "mine too");
    const QUrl take = f.wav(QStringLiteral("Take.wav"), 1, 16, pattern(200, 6));
    const QUrl pair = f.wav(QStringLiteral("Pair.wav"), 2, 16, pattern(400, 7));
    testkit::writeFile(f.path(QStringLiteral("Audio Files/Pair.L.wav")), "left only");
    // The same source twice: one copy, two sets of mobs.
    const std::vector<AAFTrack> tracks{{QStringLiteral("T1"), take, 1, 100, 0},
                                       {QStringLiteral("T2"), take, 1, 50, 100},
                                       {QStringLiteral("P"), pair, 2, 100, 0}};
    const QString out = f.path(QStringLiteral("S.aaf"));
    AAFExporter::write(QStringLiteral("S"), tracks, 48000, QUrl::fromLocalFile(out), false, {});
    EXPECT_EQ(f.audioFiles(),
              (QStringList{QStringLiteral("Pair 2.L.wav"), QStringLiteral("Pair 2.R.wav"), QStringLiteral("Pair.L.wav"),
                           QStringLiteral("TAKE 3.wav"), QStringLiteral("Take 2.wav"), QStringLiteral("Take 4.wav"),
                           QStringLiteral("Take.wav")}));
    EXPECT_EQ(testkit::readFile(f.path(QStringLiteral("Audio Files/Take.wav"))), QByteArray("mine"));
    const Graph graph = readGraph(out);
    ASSERT_TRUE(graph.error.isEmpty()) << graph.error.toStdString();
    EXPECT_EQ(graph.mobs.size(), 1u + 2 * 4);
    const auto sources = graph.ofClass(0x37);
    ASSERT_EQ(sources.size(), 4u);
    EXPECT_TRUE(sources[0]->descriptor->url.endsWith(QLatin1String("/Take%204.wav")));
    EXPECT_EQ(sources[1]->descriptor->url, sources[0]->descriptor->url);
    EXPECT_NE(sources[1]->id, sources[0]->id);
}

TEST(AafExporter, SafeFileStem)
{
    const struct {
        QString in;
        QString out;
    } cases[] = {
        {QStringLiteral("Kick: in/out"), QStringLiteral("Kick- in-out")},
        {QStringLiteral(" .. . "), QStringLiteral("Audio")},
        {QString(), QStringLiteral("Audio")},
        {QStringLiteral(".Take 1."), QStringLiteral("Take 1")},
        {QStringLiteral("Canc\u0327a\u0303o_1-2"), QStringLiteral("Can\u00e7\u00e3o_1-2")},
        {QStringLiteral("a\u2603b"), QStringLiteral("a-b")},
        {QString(179, QLatin1Char('x')) + QStringLiteral("\u00e9z"), QString(179, QLatin1Char('x'))},
        {QString(178, QLatin1Char('x')) + QStringLiteral("\u00e9z"),
         QString(178, QLatin1Char('x')) + QStringLiteral("\u00e9")},
    };
    for (const auto& row : cases)
        EXPECT_EQ(AAFExporter::safeFileStem(row.in), row.out) << row.in.toStdString();
}

// ---- Bad input leaves nothing behind ---------------------------------------

TEST(AafExporter, RefusedRequestsLeaveNothingBehind)
{
    Fixture f;
    const QUrl good = f.wav(QStringLiteral("Good.wav"), 1, 16, pattern(200, 8));
    const QUrl stereo = f.wav(QStringLiteral("Stereo.wav"), 2, 16, pattern(400, 9));
    testkit::writeFile(f.path(QStringLiteral("Float.wav")),
                       testkit::pcmWav(1, 48000, 32, pattern(400, 1)).replace(20, 2, QByteArray("\x03\x00", 2)));
    QByteArray lying = testkit::pcmWav(1, 48000, 16, pattern(200, 1));
    lying.chop(50);
    testkit::writeFile(f.path(QStringLiteral("Short.wav")), lying);
    const QString out = f.path(QStringLiteral("Out.aaf"));
    testkit::writeFile(out, "earlier export");
    QFile::link(out, f.path(QStringLiteral("Link.wav")));

    const auto track = [&](QUrl source, std::int64_t channels, std::int64_t frames, std::int64_t offset) {
        return AAFTrack{QStringLiteral("Bad"), std::move(source), channels, frames, offset};
    };
    const AAFTrack first{QStringLiteral("Good"), good, 1, 100, 0};
    const AAFTrack second{QStringLiteral("Stereo"), stereo, 2, 100, 0};
    const struct {
        const char* what;
        AAFTrack track;
        AAFError::Kind kind;
    } cases[] = {
        {"no channels", track(good, 0, 1, 0), AAFError::Kind::invalidTrack},
        {"three channels", track(good, 3, 1, 0), AAFError::Kind::invalidTrack},
        {"negative frames", track(good, 1, -1, 0), AAFError::Kind::invalidTrack},
        {"negative offset", track(good, 1, 1, -1), AAFError::Kind::invalidTrack},
        {"end beyond 64 bits", track(good, 1, 2, std::numeric_limits<std::int64_t>::max() - 1),
         AAFError::Kind::invalidTrack},
        {"relative URL", track(QUrl(QStringLiteral("Good.wav")), 1, 1, 0), AAFError::Kind::invalidTrack},
        {"not a file URL", track(QUrl(QStringLiteral("https://example.com/Good.wav")), 1, 1, 0),
         AAFError::Kind::invalidTrack},
        {"the destination itself", track(QUrl::fromLocalFile(f.path(QStringLiteral("Link.wav"))), 1, 1, 0),
         AAFError::Kind::invalidTrack},
        {"channel count differs", track(good, 2, 1, 0), AAFError::Kind::invalidWave},
        {"longer than the WAV", track(good, 1, 101, 0), AAFError::Kind::invalidWave},
        {"not PCM", track(QUrl::fromLocalFile(f.path(QStringLiteral("Float.wav"))), 1, 1, 0),
         AAFError::Kind::invalidWave},
        {"truncated", track(QUrl::fromLocalFile(f.path(QStringLiteral("Short.wav"))), 1, 1, 0),
         AAFError::Kind::invalidWave},
        {"a name beyond a property's size",
         AAFTrack{QString(40000, QLatin1Char('n')), QUrl::fromLocalFile(f.path(QStringLiteral("Good.wav"))), 1, 1, 0},
         AAFError::Kind::propertyTooLarge},
    };
    const QStringList before = f.top();
    for (bool embed : {false, true}) {
        for (const auto& row : cases) {
            try {
                AAFExporter::write(QStringLiteral("S"), {first, second, row.track}, 48000, QUrl::fromLocalFile(out),
                                   embed, {});
                ADD_FAILURE() << row.what << ": written";
            } catch (const AAFError& error) {
                EXPECT_EQ(error.kind(), row.kind) << row.what;
                if (row.kind == AAFError::Kind::invalidTrack) {
                    EXPECT_EQ(error.message(), QStringLiteral("Pista AAF inválida: Bad.")) << row.what;
                }
            }
            EXPECT_EQ(testkit::readFile(out), QByteArray("earlier export")) << row.what;
            // The folder for linked audio stays, empty: this call's WAVs were removed.
            EXPECT_TRUE(f.audioFiles().isEmpty()) << row.what;
        }
    }
    EXPECT_EQ(f.top(), withAudioFolder(before));

    const struct {
        std::int64_t rate;
        QUrl to;
    } sessions[] = {{0, QUrl::fromLocalFile(out)},
                    {std::int64_t{1} << 31, QUrl::fromLocalFile(out)},
                    {48000, QUrl(QStringLiteral("https://example.com/x.aaf"))},
                    {48000, QUrl(QStringLiteral("x.aaf"))}};
    for (const auto& row : sessions) {
        try {
            AAFExporter::write(QStringLiteral("S"), {first}, row.rate, row.to, false, {});
            ADD_FAILURE() << "written";
        } catch (const AAFError& error) {
            EXPECT_EQ(error.kind(), AAFError::Kind::invalidSession);
        }
    }
    EXPECT_EQ(testkit::readFile(out), QByteArray("earlier export"));
}

TEST(AafExporter, CancellationLeavesNothingBehind)
{
    Fixture f;
    std::vector<AAFTrack> tracks;
    for (int i = 0; i < 4; ++i)
        tracks.push_back({QStringLiteral("T%1").arg(i),
                          f.wav(QStringLiteral("T%1.wav").arg(i), 2, 16, pattern(4 * 40000, i)), 2, 40000, 0});
    const QString out = f.path(QStringLiteral("Out.aaf"));
    const QStringList before = f.top();
    // Linked: cancelled while the third track is split (third poll of its split).
    {
        int polls = 0;
        EXPECT_THROW(AAFExporter::write(QStringLiteral("S"), tracks, 48000, QUrl::fromLocalFile(out), false,
                                        [&polls] { return ++polls == 1 + 4 + 1 + 4 + 1 + 3; }),
                     CancellationError);
        EXPECT_TRUE(f.audioFiles().isEmpty());
        EXPECT_EQ(f.top(), withAudioFolder(before));
    }
    // Embedded: cancelled while the file is written, and after it is closed.
    for (int at : {6, 1000}) {
        int polls = 0;
        int total = 0;
        if (at == 1000) {
            // Count the polls of a whole run, then cancel at the very last one.
            AAFExporter::write(QStringLiteral("S"), tracks, 48000, QUrl::fromLocalFile(out), true,
                               [&total] { return ++total < 0; });
            QFile::remove(out);
        }
        const int cancelAt = at == 1000 ? total : at;
        EXPECT_THROW(AAFExporter::write(QStringLiteral("S"), tracks, 48000, QUrl::fromLocalFile(out), true,
                                        [&polls, cancelAt] { return ++polls == cancelAt; }),
                     CancellationError);
        EXPECT_EQ(f.top(), withAudioFolder(before));
    }
}

} // namespace
} // namespace tapegrove

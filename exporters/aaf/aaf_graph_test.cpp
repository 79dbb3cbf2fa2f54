#include "exporters/aaf/aaf_graph.h"

#include "exporters/aaf/test_support.h"

#include "testing/qt_printers.h"

#include <gtest/gtest.h>

namespace tapegrove {
namespace {

using testkit::le;
using testkit::parseProperties;

QByteArray hex(const char* text)
{
    return QByteArray::fromHex(QByteArray(text).replace(' ', ""));
}

AAFIdentity fixedIdentity()
{
    auto counter = std::make_shared<int>(0);
    return {[counter] {
                return QUuid(0x11111111u + static_cast<unsigned>(++*counter), 0x2222, 0x3333, 1, 2, 3, 4, 5, 6, 7, 8);
            },
            QDateTime(QDate(2026, 3, 4), QTime(5, 6, 7), Qt::UTC)};
}

// The entry of `name` under `parent`, or -1.
int child(const AAFCompoundFile& file, int parent, const QString& name)
{
    for (int index : file.entries()[static_cast<std::size_t>(parent)].children)
        if (file.entries()[static_cast<std::size_t>(index)].name == name)
            return index;
    return -1;
}

QByteArray streamOf(const AAFCompoundFile& file, int parent, const QString& name)
{
    const int index = child(file, parent, name);
    return index < 0 ? QByteArray() : file.entries()[static_cast<std::size_t>(index)].payload;
}

QByteArray propertiesOf(const AAFCompoundFile& file, int storage)
{
    return streamOf(file, storage, QStringLiteral("properties"));
}

TEST(AafGraph, RootPropertiesAreTheExample)
{
    AAFCompoundFile file;
    AAFGraph graph(file, 48000, fixedIdentity());
    graph.writeHeader();
    const QByteArray root = propertiesOf(file, 0);
    ASSERT_EQ(root.size(), 68);
    EXPECT_EQ(root.first(16), hex("4C200200 0100 2200 2200 0200 2200 1200"));
    EXPECT_EQ(root.mid(16, 34), aafString(QStringLiteral("MetaDictionary-1")));
    EXPECT_EQ(root.mid(50), aafString(QStringLiteral("Header-2")));

    const auto header = parseProperties(propertiesOf(file, graph.header()));
    ASSERT_TRUE(header.ok);
    EXPECT_EQ(header.value(0x3B01), hex("4949"));
    EXPECT_EQ(header.value(0x3B02), hex("EA07 03 04 05 06 07 00"));
    EXPECT_EQ(header.value(0x3B05), hex("0102"));
    EXPECT_EQ(header.find(0x3B06)->form, 0x32);
    EXPECT_EQ(header.value(0x3B09), aafAUID(u"0d011201-0100-0000-060e-2b3404010105"));
    const int identification = child(file, graph.header(), QStringLiteral("Identifi-ionList-3b06{0}"));
    ASSERT_GE(identification, 0);
    EXPECT_EQ(file.entries()[identification].classID, aafClassID(0x30));
    const auto id = parseProperties(propertiesOf(file, identification));
    EXPECT_EQ(testkit::aafText(id.value(0x3C08)), QStringLiteral("Linux"));
    EXPECT_EQ(testkit::aafText(id.value(0x3C02)), QStringLiteral("Tapegrove"));
    EXPECT_EQ(streamOf(file, graph.header(), QStringLiteral("Identifi-ionList-3b06 index")),
              hex("01000000 01000000 FFFFFFFF 00000000"));
}

TEST(AafGraph, MobIdIsABasicUmid)
{
    const QUuid uuid = QUuid::fromString(u"00112233-4455-6677-8899-aabbccddeeff");
    EXPECT_EQ(AAFGraph::mobID(uuid), hex("060A2B34 01010105 01010F20 13000000 33221100 5544 7766 8899AABBCCDDEEFF"));
}

TEST(AafGraph, MobsSlotsAndSegments)
{
    AAFCompoundFile file;
    AAFGraph graph(file, 44100, fixedIdentity());
    const QByteArray id(32, '\x07');
    // A mob of eleven mobSlots: empty name, absent name, physical number, a sequence with a filler.
    std::vector<AAFSlot> mobSlots;
    for (int i = 0; i < 11; ++i)
        mobSlots.push_back({std::nullopt, std::nullopt, AAFSegment::filler(i)});
    mobSlots[0] = {QString(), 3u, AAFSegment::sequence(30, {AAFSegment::filler(10), AAFSegment::clip(20, id, 1)})};
    const int mob = file.object(QStringLiteral("Mobs-1901{1}"), 0x37, graph.content());
    graph.writeMob(mob, QStringLiteral("Kick"), id, mobSlots,
                   {{0x4701, AAFProperty::strongReference, aafString(QStringLiteral("EssenceDescription-4701"))}});

    const auto properties = parseProperties(propertiesOf(file, mob));
    ASSERT_TRUE(properties.ok);
    std::vector<std::uint16_t> pids;
    for (const auto& p : properties.list)
        pids.push_back(p.pid);
    EXPECT_EQ(pids, (std::vector<std::uint16_t>{0x4401, 0x4402, 0x4403, 0x4404, 0x4405, 0x4701}));
    EXPECT_EQ(properties.value(0x4401), id);
    EXPECT_EQ(le(streamOf(file, mob, QStringLiteral("Slots-4403 index")), 0, 4), 11u);
    ASSERT_GE(child(file, mob, QStringLiteral("Slots-4403{a}")), 0);

    const int first = child(file, mob, QStringLiteral("Slots-4403{0}"));
    const auto slot = parseProperties(propertiesOf(file, first));
    EXPECT_EQ(slot.value(0x4801), hex("01000000"));
    EXPECT_EQ(slot.value(0x4802), hex("0000"));
    EXPECT_EQ(slot.value(0x4804), hex("03000000"));
    EXPECT_EQ(slot.value(0x4B01), hex("44AC0000 01000000"));
    EXPECT_EQ(slot.value(0x4B02), QByteArray(8, '\0'));
    const auto second = parseProperties(propertiesOf(file, child(file, mob, QStringLiteral("Slots-4403{1}"))));
    EXPECT_EQ(second.find(0x4802), nullptr);
    EXPECT_EQ(second.find(0x4804), nullptr);

    const int sequence = child(file, first, QStringLiteral("Segment-4803"));
    EXPECT_EQ(file.entries()[sequence].classID, aafClassID(0x0F));
    const auto seq = parseProperties(propertiesOf(file, sequence));
    EXPECT_EQ(seq.value(0x0201), hex("0200 011B 10") + aafAUID(u"01030202-0200-0000-060e-2b3404010101"));
    EXPECT_EQ(le(seq.value(0x0202), 0, 8), 30u);
    EXPECT_EQ(streamOf(file, sequence, QStringLiteral("Components-1001 index")),
              hex("02000000 02000000 FFFFFFFF 00000000 01000000"));
    const int filler = child(file, sequence, QStringLiteral("Components-1001{0}"));
    const int clip = child(file, sequence, QStringLiteral("Components-1001{1}"));
    EXPECT_EQ(file.entries()[filler].classID, aafClassID(0x09));
    EXPECT_EQ(file.entries()[clip].classID, aafClassID(0x11));
    const auto clipProperties = parseProperties(propertiesOf(file, clip));
    EXPECT_EQ(clipProperties.value(0x1101), id);
    EXPECT_EQ(clipProperties.value(0x1102), hex("01000000"));
    EXPECT_EQ(clipProperties.value(0x1201), QByteArray(8, '\0'));

    const int empty = file.object(QStringLiteral("Mobs-1901{2}"), 0x36, graph.content());
    graph.writeMob(empty, QStringLiteral("M"), id, {}, {});
    EXPECT_EQ(streamOf(file, empty, QStringLiteral("Slots-4403 index")), hex("00000000 00000000 FFFFFFFF"));
}

TEST(AafGraph, ContentSetsAndEssence)
{
    AAFCompoundFile file;
    AAFGraph graph(file, 48000, fixedIdentity());
    const QByteArray a(32, 'a'), b(32, 'b');
    graph.writeContent({a, b}, {});
    const auto content = parseProperties(propertiesOf(file, graph.content()));
    ASSERT_EQ(content.list.size(), 1u);
    EXPECT_EQ(content.list[0].form, 0x3A);
    EXPECT_EQ(streamOf(file, graph.content(), QStringLiteral("Mobs-1901 index")),
              hex("02000000 02000000 FFFFFFFF 0144 20 00000000 01000000") + a + hex("01000000 01000000") + b);
    EXPECT_LT(child(file, graph.content(), QStringLiteral("EssenceData-1902 index")), 0);

    AAFCompoundFile file2;
    AAFGraph graph2(file2, 48000, fixedIdentity());
    graph2.writeEssence(AAFPCM{QStringLiteral("/x.wav"), AAFWave{2, 10, 44, {}}, 1, 0}, a, 0);
    graph2.writeContent({a}, {a});
    const int essence = child(file2, graph2.content(), QStringLiteral("EssenceData-1902{0}"));
    const auto data = parseProperties(propertiesOf(file2, essence));
    EXPECT_EQ(data.value(0x2702), hex("55") + aafString(QStringLiteral("Data-2702")));
    EXPECT_EQ(data.value(0x2702).size(), 21);
    EXPECT_EQ(data.find(0x2702)->form, 0x42);
    const int stream = child(file2, essence, QStringLiteral("Data-2702"));
    ASSERT_GE(stream, 0);
    EXPECT_TRUE(file2.entries()[stream].pcm.has_value());
    EXPECT_EQ(le(streamOf(file2, graph2.content(), QStringLiteral("EssenceData-1902 index")), 12, 2), 0x2701u);
}

TEST(AafGraph, Descriptors)
{
    AAFCompoundFile file;
    AAFGraph graph(file, 48000, fixedIdentity());
    const int mob = file.object(QStringLiteral("Mobs-1901{1}"), 0x37, graph.content());
    const AAFWave wave{3, 1000, 44, QByteArray("summary")};
    const AAFProperty pcm = graph.writePCMDescriptor(mob, wave, 48000);
    EXPECT_EQ(pcm.pid, 0x4701);
    EXPECT_EQ(pcm.form, 0x22);
    const int descriptor = child(file, mob, QStringLiteral("EssenceDescription-4701"));
    EXPECT_EQ(file.entries()[descriptor].classID, aafClassID(0x48));
    const auto p = parseProperties(propertiesOf(file, descriptor));
    EXPECT_EQ(p.value(0x3D01), hex("18000000"));
    EXPECT_EQ(p.value(0x3D09), hex("80320200")); // 3 × 48000
    EXPECT_EQ(p.value(0x3D0A), hex("0300"));
    EXPECT_EQ(p.value(0x3D07), hex("01000000"));
    EXPECT_EQ(le(p.value(0x3002), 0, 8), 1000u);

    const int mob2 = file.object(QStringLiteral("Mobs-1901{3}"), 0x37, graph.content());
    graph.writeWaveDescriptor(mob2, QStringLiteral("/tmp/Audio Files/Bass.L.wav"), wave);
    const int wd = child(file, mob2, QStringLiteral("EssenceDescription-4701"));
    EXPECT_EQ(file.entries()[wd].classID, aafClassID(0x2C));
    const auto w = parseProperties(propertiesOf(file, wd));
    EXPECT_EQ(w.value(0x3801), QByteArray("summary"));
    EXPECT_EQ(w.value(0x3004), hex("0300 011B 10") + aafAUID(u"4313b571-d8ba-11d2-809b-006008143e6f"));
    const int locator = child(file, wd, QStringLiteral("Locator-2f01{0}"));
    EXPECT_EQ(file.entries()[locator].classID, aafClassID(0x32));
    EXPECT_EQ(testkit::aafText(parseProperties(propertiesOf(file, locator)).value(0x4001)),
              QStringLiteral("file:///tmp/Audio%20Files/Bass.L.wav"));
}

TEST(AafGraph, LocatorUrls)
{
    const struct {
        const char* path;
        const char* url;
    } cases[] = {
        {"/a b/c.wav", "file:///a%20b/c.wav"},
        {"/Canc\xcc\xa7\xc3\xa3o.wav", "file:///Can%C3%A7%C3%A3o.wav"}, // decomposed ç
        {"/Can\xc3\xa7\xc3\xa3o.wav", "file:///Can%C3%A7%C3%A3o.wav"},
        {"/x/A-z_0.9~#?%.wav", "file:///x/A-z_0.9~%23%3F%25.wav"},
    };
    for (const auto& row : cases)
        EXPECT_EQ(AAFGraph::locatorURL(QString::fromUtf8(row.path)), QString::fromUtf8(row.url)) << row.path;
    // A path that is not text (a lone surrogate) cannot be encoded.
    const QString broken = QStringLiteral("/a") + QChar(0xD800) + QStringLiteral(".wav");
    EXPECT_TRUE(AAFGraph::locatorURL(broken).isEmpty());
    AAFCompoundFile file;
    AAFGraph graph(file, 48000, fixedIdentity());
    const int mob = file.object(QStringLiteral("Mobs-1901{1}"), 0x37, graph.content());
    EXPECT_THROW(graph.writeWaveDescriptor(mob, broken, AAFWave{2, 1, 44, {}}), AAFError);
}

TEST(AafGraph, PropertyValueLimit)
{
    const struct {
        int units;
        bool fits;
    } cases[] = {{32766, true}, {32767, false}, {32768, false}};
    for (const auto& row : cases) {
        AAFCompoundFile file;
        const std::vector<AAFProperty> properties{{0x4402, 0x82, aafString(QString(row.units, QLatin1Char('x')))}};
        if (row.fits) {
            EXPECT_NO_THROW(AAFProperty::write(properties, 0, file));
        } else {
            EXPECT_THROW(AAFProperty::write(properties, 0, file), AAFError) << row.units;
        }
    }
}

} // namespace
} // namespace tapegrove

#include "exporters/dawproject_exporter.h"
#include "testing/outside_program.h"

#include <gtest/gtest.h>

#include <QXmlStreamReader>

#include <clocale>

namespace tapegrove {
namespace {

using namespace DAWProjectExporter;

Track track(const QString& name, std::vector<FrameRange> clips, std::int64_t offset = 0, bool muted = false)
{
    Track t;
    t.source = QStringLiteral("/tmp/") + name + QStringLiteral(".wav");
    t.name = name;
    t.color = hex(3);
    t.muted = muted;
    t.channels = 2;
    t.zipPath = QStringLiteral("audio/x.wav");
    t.sampleRate = 48000;
    t.frames = 96000;
    t.clips = std::move(clips);
    t.offset = offset;
    return t;
}

void expectWellFormed(const QString& text)
{
    const auto lint =
        testkit::runProgram(QStringLiteral("xmllint"), {QStringLiteral("--noout"), QStringLiteral("-")}, text.toUtf8());
    EXPECT_EQ(lint.status, 0) << lint.err.toStdString();
}

// element name + " " + value of `attribute`, for every element that has it, in document order.
QStringList attributeValues(const QString& text, const char* attribute)
{
    QStringList out;
    QXmlStreamReader reader(text);
    while (!reader.atEnd()) {
        reader.readNext();
        if (reader.isStartElement() && reader.attributes().hasAttribute(QLatin1String(attribute)))
            out.append(reader.name().toString() + QLatin1Char(' ')
                       + reader.attributes().value(QLatin1String(attribute)).toString());
    }
    EXPECT_FALSE(reader.hasError());
    return out;
}

TEST(DAWProjectDocuments, WithoutTracksOnlyTheTransportAndTheMasterRemain)
{
    const QString expected = QStringLiteral(
        "<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\"?>\n"
        "<Project version=\"1.0\">\n"
        "  <Application name=\"Tapegrove\" version=\"0.4\"/>\n"
        "  <Transport>\n"
        "    <Tempo max=\"666.000000\" min=\"20.000000\" unit=\"bpm\" value=\"92.500000\" id=\"tempo\" "
        "name=\"Tempo\"/>\n"
        "    <TimeSignature denominator=\"8\" numerator=\"6\" id=\"timeSignature\"/>\n"
        "  </Transport>\n"
        "  <Structure>\n"
        "    <Track contentType=\"audio notes\" loaded=\"true\" id=\"masterTrack\" name=\"Master\">\n"
        "      <Channel audioChannels=\"2\" role=\"master\" solo=\"false\" id=\"masterChannel\">\n"
        "        <Mute value=\"false\" id=\"id1\" name=\"Mute\"/>\n"
        "        <Pan max=\"1.000000\" min=\"0.000000\" unit=\"normalized\" value=\"0.500000\" id=\"id2\" "
        "name=\"Pan\"/>\n"
        "        <Volume max=\"2.000000\" min=\"0.000000\" unit=\"linear\" value=\"1.000000\" id=\"id3\" "
        "name=\"Volume\"/>\n"
        "      </Channel>\n"
        "    </Track>\n"
        "  </Structure>\n"
        "  <Arrangement id=\"arrangement\">\n"
        "    <Lanes timeUnit=\"beats\" id=\"rootLanes\">\n"
        "    </Lanes>\n"
        "  </Arrangement>\n"
        "  <Scenes/>\n"
        "</Project>\n");
    // The user's locale must not change the decimal point.
    const std::string saved = std::setlocale(LC_ALL, nullptr);
    std::setlocale(LC_ALL, "pt_BR.UTF-8");
    const QString text = projectXML(QStringLiteral("ignored"), {}, 92.5, 6, 8);
    std::setlocale(LC_ALL, saved.c_str());
    EXPECT_EQ(text, expected);
    expectWellFormed(text);
}

TEST(DAWProjectDocuments, IdentifiersFollowTracksThenClipsThenLanes)
{
    const QString text =
        projectXML(QStringLiteral("t"), {track(QStringLiteral("A"), {{0, 96000}, {48000, 96000}})}, 120.0, 4, 4);
    expectWellFormed(text);
    const QStringList expected = {
        QStringLiteral("Tempo tempo"),
        QStringLiteral("TimeSignature timeSignature"),
        QStringLiteral("Track id1"),
        QStringLiteral("Channel id2"),
        QStringLiteral("Mute id3"),
        QStringLiteral("Pan id4"),
        QStringLiteral("Volume id5"),
        QStringLiteral("Track masterTrack"),
        QStringLiteral("Channel masterChannel"),
        QStringLiteral("Mute id12"),
        QStringLiteral("Pan id13"),
        QStringLiteral("Volume id14"),
        QStringLiteral("Arrangement arrangement"),
        QStringLiteral("Lanes rootLanes"),
        QStringLiteral("Lanes id10"),
        QStringLiteral("Clips id11"),
        QStringLiteral("Warps id6"),
        QStringLiteral("Audio id7"),
        QStringLiteral("Warps id8"),
        QStringLiteral("Audio id9"),
    };
    EXPECT_EQ(attributeValues(text, "id"), expected);
    EXPECT_EQ(attributeValues(text, "track"), QStringList{QStringLiteral("Lanes id1")});
}

TEST(DAWProjectDocuments, ClipTimesAreBeatsOfTheSetTempo)
{
    const QString text = projectXML(
        QStringLiteral("t"), {track(QStringLiteral("A"), {{0, 96000}, {48000, 72000}}, 48000, true)}, 120.0, 4, 4);
    EXPECT_EQ(attributeValues(text, "time"),
              (QStringList{QStringLiteral("Clip 2.000000"), QStringLiteral("Warp 0.000000"),
                           QStringLiteral("Warp 4.000000"), QStringLiteral("Clip 4.000000"),
                           QStringLiteral("Warp 0.000000"), QStringLiteral("Warp 4.000000")}));
    EXPECT_EQ(attributeValues(text, "duration"),
              (QStringList{QStringLiteral("Clip 4.000000"), QStringLiteral("Audio 2.000000"),
                           QStringLiteral("Clip 1.000000"), QStringLiteral("Audio 2.000000")}));
    EXPECT_EQ(attributeValues(text, "playStart"),
              (QStringList{QStringLiteral("Clip 0.000000"), QStringLiteral("Clip 2.000000")}));
    EXPECT_EQ(attributeValues(text, "path"),
              (QStringList{QStringLiteral("File audio/x.wav"), QStringLiteral("File audio/x.wav")}));
    EXPECT_TRUE(text.contains(QStringLiteral("<Mute value=\"true\" id=\"id3\" name=\"Mute\"/>")));
    EXPECT_TRUE(text.contains(QStringLiteral("audioChannels=\"2\" destination=\"masterChannel\"")));
    EXPECT_TRUE(text.contains(QStringLiteral("color=\"#E85FA2\"")));

    const QString empty = projectXML(QStringLiteral("t"), {track(QStringLiteral("B"), {})}, 120.0, 4, 4);
    EXPECT_TRUE(
        empty.contains(QStringLiteral("      <Lanes track=\"id1\" id=\"id6\">\n"
                                      "        <Clips id=\"id7\">\n      </Clips>\n      </Lanes>\n")));
}

TEST(DAWProjectDocuments, NamesAreEscapedAndColoursTakenModuloTen)
{
    const QString name = QStringLiteral("R&B <\"live\"> it's");
    const QString text = projectXML(QStringLiteral("t"), {track(name, {{0, 10}})}, 120.0, 4, 4);
    expectWellFormed(text);
    EXPECT_EQ(attributeValues(text, "name").filter(name).size(), 2); // Track and Clip
    EXPECT_TRUE(text.contains(QStringLiteral("name=\"R&amp;B &lt;&quot;live&quot;&gt; it's\"")));

    const QString metadata = metadataXML(QStringLiteral("Song <1> & \"2\""), QStringLiteral("line\nbreak"));
    expectWellFormed(metadata);
    EXPECT_EQ(metadata, QStringLiteral("<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\"?>\n<MetaData>\n"
                                       "  <Title>Song &lt;1&gt; &amp; &quot;2&quot;</Title>\n"
                                       "  <Comment>line&#10;break</Comment>\n</MetaData>\n"));

    const std::pair<std::int64_t, const char*> colours[] = {{0, "#3D7BF2"},  {9, "#5B5FE0"},  {-1, "#5B5FE0"},
                                                            {10, "#3D7BF2"}, {13, "#E85FA2"}, {INT64_MIN, "#4CC768"}};
    for (const auto& [index, colour] : colours)
        EXPECT_EQ(hex(index), QLatin1String(colour)) << index;
}

TEST(DAWProjectDocuments, ArchiveNamesAreFoldedCleanedAndUnique)
{
    const std::vector<std::pair<QString, QString>> cases = {
        {QStringLiteral("/x/01 - Vocal (P01 V01).wav"), QStringLiteral("audio/01_-_Vocal_P01_V01.wav")},
        {QStringLiteral("/x/01 - VOCAL [P01 V01].wav"), QStringLiteral("audio/01_-_VOCAL_P01_V01_2.wav")},
        {QString::fromUtf8("/x/Ação.wav"), QStringLiteral("audio/Acao.wav")},
        {QString::fromUtf8("/x/ＡＢＣ１.wav"), QStringLiteral("audio/ABC1.wav")},
        {QStringLiteral("/x/%%%.wav"), QStringLiteral("audio/audio.wav")},
        {QString::fromUtf8("/x/日本.wav"), QStringLiteral("audio/audio_2.wav")},
        {QStringLiteral("/x/a.b.wav"), QStringLiteral("audio/a_b.wav")},
        {QStringLiteral("/x/__a___b__.wav"),
         QStringLiteral("audio/a_b.wav").replace(QStringLiteral("a_b"), QStringLiteral("a_b_2"))},
        {QStringLiteral("/x/") + QString(90, QLatin1Char('z')) + QStringLiteral(".wav"),
         QStringLiteral("audio/") + QString(80, QLatin1Char('z')) + QStringLiteral(".wav")},
        {QStringLiteral("/x/../..\\evil.wav"), QStringLiteral("audio/evil.wav")},
    };
    QSet<QString> used;
    for (const auto& [source, name] : cases)
        EXPECT_EQ(packageName(source, used), name) << source.toStdString();
}

} // namespace
} // namespace tapegrove

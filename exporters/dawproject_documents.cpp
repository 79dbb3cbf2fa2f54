#include "exporters/dawproject_exporter.h"

#include "base/number_text.h"

namespace tapegrove {

namespace {

// One document row: indentation, the text, a line feed.
void row(QString& out, int spaces, const QString& text)
{
    out += QString(spaces, QLatin1Char(' '));
    out += text;
    out += QLatin1Char('\n');
}

QString attribute(const char* name, const QString& value)
{
    return QLatin1Char(' ') + QLatin1String(name) + QStringLiteral("=\"") + value + QLatin1Char('"');
}

// "id1", "id2"… in the order the rows ask for them.
class Identifiers {
public:
    QString next() { return QStringLiteral("id") + integerText(++m_count); }

private:
    std::int64_t m_count = 0;
};

void channelControls(QString& out, const QString& muteValue, Identifiers& ids)
{
    row(out, 8,
        QStringLiteral("<Mute") + attribute("value", muteValue) + attribute("id", ids.next())
            + QStringLiteral(" name=\"Mute\"/>"));
    row(out, 8,
        QStringLiteral("<Pan max=\"1.000000\" min=\"0.000000\" unit=\"normalized\" value=\"0.500000\"")
            + attribute("id", ids.next()) + QStringLiteral(" name=\"Pan\"/>"));
    row(out, 8,
        QStringLiteral("<Volume max=\"2.000000\" min=\"0.000000\" unit=\"linear\" value=\"1.000000\"")
            + attribute("id", ids.next()) + QStringLiteral(" name=\"Volume\"/>"));
}

} // namespace

const std::vector<QString>& DAWProjectExporter::hexColors()
{
    static const std::vector<QString> colors = {
        QStringLiteral("#3D7BF2"), QStringLiteral("#F29B3D"), QStringLiteral("#4CC768"), QStringLiteral("#E85FA2"),
        QStringLiteral("#A066E0"), QStringLiteral("#3FC0C9"), QStringLiteral("#F2D23D"), QStringLiteral("#E5484D"),
        QStringLiteral("#5FD8B0"), QStringLiteral("#5B5FE0"),
    };
    return colors;
}

QString DAWProjectExporter::hex(std::int64_t index)
{
    std::int64_t r = index % 10;
    if (r < 0)
        r += 10;
    return hexColors()[static_cast<std::size_t>(r)];
}

QString DAWProjectExporter::d(double value)
{
    return fixedText(value, 6);
}

QString DAWProjectExporter::projectXML(const QString& /*title*/, const std::vector<Track>& tracks, double bpm,
                                       std::int64_t numerator, std::int64_t denominator)
{
    const double bps = bpm / 60.0;
    Identifiers ids;
    std::vector<QString> trackIds;
    QString structure;
    QString lanes;
    for (const Track& t : tracks) {
        const double sr = static_cast<double>(t.sampleRate);
        const QString name = x(t.name);
        const QString trackId = ids.next();
        trackIds.push_back(trackId);
        row(structure, 4,
            QStringLiteral("<Track contentType=\"audio\" loaded=\"true\"") + attribute("id", trackId)
                + attribute("name", name) + attribute("color", t.color) + QLatin1Char('>'));
        row(structure, 6,
            QStringLiteral("<Channel") + attribute("audioChannels", integerText(t.channels))
                + QStringLiteral(" destination=\"masterChannel\" role=\"regular\" solo=\"false\"")
                + attribute("id", ids.next()) + QLatin1Char('>'));
        channelControls(structure, t.muted ? QStringLiteral("true") : QStringLiteral("false"), ids);
        row(structure, 6, QStringLiteral("</Channel>"));
        row(structure, 4, QStringLiteral("</Track>"));

        QString clips;
        for (const FrameRange& clip : t.clips) {
            const double lower = static_cast<double>(clip.first);
            const double length = static_cast<double>(clip.second - clip.first);
            const double offset = static_cast<double>(t.offset);
            const double frames = static_cast<double>(t.frames);
            row(clips, 8,
                QStringLiteral("<Clip") + attribute("time", d(offset / sr * bps + lower / sr * bps))
                    + attribute("duration", d(length / sr * bps)) + attribute("playStart", d(lower / sr * bps))
                    + QStringLiteral(" contentTimeUnit=\"beats\" fadeTimeUnit=\"beats\" "
                                     "fadeInTime=\"0.000000\" fadeOutTime=\"0.000000\"")
                    + attribute("name", name) + QLatin1Char('>'));
            row(clips, 10,
                QStringLiteral("<Warps contentTimeUnit=\"seconds\" timeUnit=\"beats\"") + attribute("id", ids.next())
                    + QLatin1Char('>'));
            row(clips, 12,
                QStringLiteral("<Audio") + attribute("channels", integerText(t.channels))
                    + attribute("duration", d(frames / sr)) + attribute("sampleRate", integerText(t.sampleRate))
                    + attribute("id", ids.next()) + QLatin1Char('>'));
            row(clips, 14, QStringLiteral("<File") + attribute("path", x(t.zipPath)) + QStringLiteral("/>"));
            row(clips, 12, QStringLiteral("</Audio>"));
            row(clips, 12, QStringLiteral("<Warp time=\"0.000000\" contentTime=\"0.000000\"/>"));
            row(clips, 12,
                QStringLiteral("<Warp") + attribute("time", d(bps * frames / sr))
                    + attribute("contentTime", d(frames / sr)) + QStringLiteral("/>"));
            row(clips, 10, QStringLiteral("</Warps>"));
            row(clips, 8, QStringLiteral("</Clip>"));
        }
        row(lanes, 6,
            QStringLiteral("<Lanes") + attribute("track", trackId) + attribute("id", ids.next()) + QLatin1Char('>'));
        row(lanes, 8, QStringLiteral("<Clips") + attribute("id", ids.next()) + QLatin1Char('>'));
        lanes += clips;
        row(lanes, 6, QStringLiteral("</Clips>"));
        row(lanes, 6, QStringLiteral("</Lanes>"));
    }

    QString out;
    row(out, 0, QStringLiteral("<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\"?>"));
    row(out, 0, QStringLiteral("<Project version=\"1.0\">"));
    row(out, 2, QStringLiteral("<Application name=\"Tapegrove\" version=\"0.4\"/>"));
    row(out, 2, QStringLiteral("<Transport>"));
    row(out, 4,
        QStringLiteral("<Tempo max=\"666.000000\" min=\"20.000000\" unit=\"bpm\"") + attribute("value", d(bpm))
            + QStringLiteral(" id=\"tempo\" name=\"Tempo\"/>"));
    row(out, 4,
        QStringLiteral("<TimeSignature") + attribute("denominator", integerText(denominator))
            + attribute("numerator", integerText(numerator)) + QStringLiteral(" id=\"timeSignature\"/>"));
    row(out, 2, QStringLiteral("</Transport>"));
    row(out, 2, QStringLiteral("<Structure>"));
    out += structure;
    row(out, 4,
        QStringLiteral("<Track contentType=\"audio notes\" loaded=\"true\" id=\"masterTrack\" name=\"Master\">"));
    row(out, 6, QStringLiteral("<Channel audioChannels=\"2\" role=\"master\" solo=\"false\" id=\"masterChannel\">"));
    channelControls(out, QStringLiteral("false"), ids);
    row(out, 6, QStringLiteral("</Channel>"));
    row(out, 4, QStringLiteral("</Track>"));
    row(out, 2, QStringLiteral("</Structure>"));
    row(out, 2, QStringLiteral("<Arrangement id=\"arrangement\">"));
    row(out, 4, QStringLiteral("<Lanes timeUnit=\"beats\" id=\"rootLanes\">"));
    out += lanes;
    row(out, 4, QStringLiteral("</Lanes>"));
    row(out, 2, QStringLiteral("</Arrangement>"));
    row(out, 2, QStringLiteral("<Scenes/>"));
    row(out, 0, QStringLiteral("</Project>"));
    return out;
}

QString DAWProjectExporter::metadataXML(const QString& title, const QString& comment)
{
    QString out;
    row(out, 0, QStringLiteral("<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\"?>"));
    row(out, 0, QStringLiteral("<MetaData>"));
    row(out, 2, QStringLiteral("<Title>") + x(title) + QStringLiteral("</Title>"));
    row(out, 2, QStringLiteral("<Comment>") + x(comment) + QStringLiteral("</Comment>"));
    row(out, 0, QStringLiteral("</MetaData>"));
    return out;
}

} // namespace tapegrove

/*
 * Builds the FCPXML document text for a set of exported tracks and turns sample counts into frame
 * times for it. document first gives every track a unique role name through roleName and picks as
 * main clip the track that ends last. It then writes one format and one asset per track, then a
 * single sequence whose spine holds the main clip with every other track nested inside it on its
 * own negative lane. Times use 128-bit arithmetic, so offsets and lengths near the 64-bit limit
 * neither overflow nor lose their sign.
 */
#include "exporters/fcpxml_exporter.h"

#include "base/errors.h"
#include "base/name_text.h"
#include "base/number_text.h"

#include <QUrl>

namespace tapegrove {

namespace {

using Wide = __int128;

// floor(a ÷ b) for b > 0, also for negative a.
Wide floorDivide(Wide a, Wide b)
{
    // Integer division truncates toward zero, so for a negative a with a remainder the quotient is
    // one too high: −60 ÷ 48000 gives 0, corrected here to −1.
    Wide q = a / b;
    if (a % b != 0 && a < 0)
        --q;
    return q;
}

QString wideText(Wide value)
{
    // Values in 64-bit range go through the shared integer formatter, so only larger ones reach
    // the digit loop below and digits is never empty there.
    if (value >= INT64_MIN && value <= INT64_MAX)
        return integerText(static_cast<std::int64_t>(value));
    // Beyond 64 bits only through sums of offsets and lengths no song has.
    const bool negative = value < 0;
    // Taking −(value + 1) and then adding 1 avoids negating the most negative 128-bit value
    // directly, which would overflow.
    unsigned __int128 magnitude = negative ? static_cast<unsigned __int128>(-(value + 1)) + 1 : value;
    QString digits;
    while (magnitude > 0) {
        digits.prepend(QLatin1Char(static_cast<char>('0' + static_cast<int>(magnitude % 10))));
        magnitude /= 10;
    }
    return negative ? QLatin1Char('-') + digits : digits;
}

QString frameTime(Wide samples, std::int64_t rate)
{
    if (rate <= 0)
        return QStringLiteral("0s");
    // Samples times frames per second, floored over the rate; the tests' 48000 samples at 48000
    // giving 6000/6000s show 60 frames a second, so 800 samples at 48000 give 1 frame, 799 give 0,
    // and −1 gives −1.
    const Wide f = floorDivide(samples * FCPXMLExporter::frame, rate);
    if (f == 0)
        return QStringLiteral("0s");
    // Each frame is 100 units of a 6000 timebase, so 123 frames read "12300/6000s"; zero frames
    // read plain "0s".
    return wideText(f * 100) + QStringLiteral("/6000s");
}

QString rateName(std::int64_t rate)
{
    // Only 32000 and 44100 have names of their own; every other rate, 96000 and 0 included, is
    // named 48k.
    if (rate == 32000)
        return QStringLiteral("32k");
    if (rate == 44100)
        return QStringLiteral("44.1k");
    return QStringLiteral("48k");
}

bool reserved(const QString& lowered)
{
    // Callers pass the name already lowered, as roleName does, which is what makes the check
    // case-insensitive.
    static const QSet<QString> names = {QStringLiteral("dialogue"), QStringLiteral("music"), QStringLiteral("effects"),
                                        QStringLiteral("video"), QStringLiteral("titles")};
    return names.contains(lowered);
}

// Rows of the document: indentation, then the row's text, then a line feed.
class Rows {
public:
    void add(int spaces, const QString& row)
    {
        m_text += QString(spaces, QLatin1Char(' '));
        m_text += row;
        m_text += QLatin1Char('\n');
    }
    QString text() const { return m_text; }

private:
    QString m_text;
};

QString attribute(const char* name, const QString& value)
{
    // The value goes between double quotes exactly as given; nothing here escapes it.
    return QLatin1Char(' ') + QLatin1String(name) + QStringLiteral("=\"") + value + QLatin1Char('"');
}

// The file URL of a path. QUrl leaves "[" and "]" raw, which a URL allows
// only in its host; in a path they are percent-encoded like any other sign.
QString fileURL(const QString& path)
{
    QString url = QString::fromUtf8(QUrl::fromLocalFile(path).toEncoded());
    url.replace(QLatin1Char('['), QLatin1String("%5B"));
    url.replace(QLatin1Char(']'), QLatin1String("%5D"));
    return url;
}

} // namespace

QString FCPXMLExporter::frames(std::int64_t samples, std::int64_t rate)
{
    return frameTime(samples, rate);
}

QString FCPXMLExporter::roleName(const QString& name, QSet<QString>& used)
{
    QString cleaned;
    cleaned.reserve(name.size());
    // Anything other than a letter or digit, a space or a hyphen becomes a space, so "a-b_c" gives
    // "a-b c"; runs of spaces are then collapsed and the ends trimmed.
    for (const char32_t scalar : name.toUcs4()) {
        if (NameText::isAlphanumeric(scalar) || scalar == U' ' || scalar == U'-')
            cleaned.append(QStringView(QChar::fromUcs4(scalar)));
        else
            cleaned.append(QLatin1Char(' '));
    }
    while (cleaned.contains(QLatin1String("  ")))
        cleaned.replace(QLatin1String("  "), QLatin1String(" "));
    cleaned = cleaned.trimmed();
    // A name with nothing left, such as "&&&", falls back to "VS Track".
    if (cleaned.isEmpty())
        cleaned = QStringLiteral("VS Track");
    // The cut comes before numbering, so a suffix such as " 2" can take a role past forty
    // characters.
    const QString base = NameText::firstCharacters(cleaned, 40);
    QString candidate = base;
    // Names compare in lower case, so roles differing only in case collide, and a reserved name is
    // never returned bare: "Dialogue" becomes "Dialogue 2".
    for (std::int64_t n = 2; used.contains(candidate.toLower()) || reserved(candidate.toLower()); ++n)
        candidate = base + QLatin1Char(' ') + integerText(n);
    used.insert(candidate.toLower());
    return candidate;
}

QString FCPXMLExporter::document(const QString& title, const std::vector<DAWProjectExporter::Track>& tracks,
                                 std::int64_t sampleRate)
{
    // Throws on an empty list, since the main clip search below reads tracks[0].
    require(!tracks.empty(), "Nenhuma pista para o documento do Final Cut Pro (Logic).");

    QSet<QString> used;
    std::vector<QString> roles;
    roles.reserve(tracks.size());
    for (const auto& track : tracks)
        roles.push_back(roleName(track.name, used));

    // Main is the track whose offset plus length is largest; with a strict greater-than, a tie
    // keeps the earlier track.
    std::size_t main = 0;
    Wide mainEnd = Wide(tracks[0].offset) + tracks[0].frames;
    for (std::size_t i = 1; i < tracks.size(); ++i) {
        const Wide end = Wide(tracks[i].offset) + tracks[i].frames;
        if (end > mainEnd) {
            main = i;
            mainEnd = end;
        }
    }
    const auto& m = tracks[main];

    Rows rows;
    rows.add(0, QStringLiteral("<?xml version=\"1.0\" encoding=\"UTF-8\"?>"));
    rows.add(0, QStringLiteral("<!DOCTYPE fcpxml>"));
    rows.add(0, QStringLiteral("<fcpxml version=\"1.8\">"));
    rows.add(4, QStringLiteral("<resources>"));
    rows.add(8, QStringLiteral("<format id=\"r0\" name=\"FFVideoFormat1080p60\" frameDuration=\"100/6000s\" "
                               "width=\"1920\" height=\"1080\"/>"));
    for (std::size_t i = 0; i < tracks.size(); ++i) {
        const auto& t = tracks[i];
        // The asset duration is exact, frames over the track's own rate, not rounded to whole
        // frames.
        const QString url = fileURL(t.source);
        rows.add(4, QStringLiteral("<asset") + attribute("id", QLatin1Char('a') + integerText(std::int64_t(i) + 1))
                        + attribute("name", x(t.name)) + attribute("src", x(url)) + attribute("start", "0s")
                        + attribute("duration", integerText(t.frames) + QLatin1Char('/') + integerText(t.sampleRate)
                                                    + QLatin1Char('s'))
                        + attribute("hasVideo", "0") + attribute("hasAudio", "1") + attribute("audioSources", "1")
                        + attribute("audioChannels", integerText(t.channels))
                        + attribute("audioRate", integerText(t.sampleRate)) + QStringLiteral("/>"));
    }
    rows.add(4, QStringLiteral("</resources>"));
    rows.add(4, QStringLiteral("<library>"));
    rows.add(8, QStringLiteral("<event name=\"VS-1680\">"));
    rows.add(12, QStringLiteral("<project") + attribute("name", x(title)) + QLatin1Char('>'));
    // The sequence length is the main track's end converted at the sampleRate argument, while each
    // clip below converts at its track's own rate.
    rows.add(16, QStringLiteral("<sequence format=\"r0\"") + attribute("duration", frameTime(mainEnd, sampleRate))
                     + QStringLiteral(" tcStart=\"0s\" tcFormat=\"NDF\" audioLayout=\"stereo\"")
                     + attribute("audioRate", rateName(sampleRate)) + QLatin1Char('>'));
    rows.add(20, QStringLiteral("<spine>"));
    // The main clip's element is left open so the other tracks nest inside it; it is closed after
    // the loop.
    rows.add(24, QStringLiteral("<asset-clip")
                     + attribute("ref", QLatin1Char('a') + integerText(std::int64_t(main) + 1))
                     + attribute("offset", frameTime(m.offset, m.sampleRate)) + attribute("name", x(m.name))
                     + attribute("start", "0s") + attribute("duration", frameTime(m.frames, m.sampleRate))
                     + attribute("audioRole", x(roles[main])) + QLatin1Char('>'));
    // Lanes count down from −1 in list order, skipping the main track.
    std::int64_t lane = 0;
    for (std::size_t i = 0; i < tracks.size(); ++i) {
        if (i == main)
            continue;
        const auto& t = tracks[i];
        ++lane;
        rows.add(24, QStringLiteral("<asset-clip")
                         + attribute("ref", QLatin1Char('a') + integerText(std::int64_t(i) + 1))
                         + attribute("lane", QLatin1Char('-') + integerText(lane))
                         + attribute("offset", frameTime(Wide(t.offset) - m.offset, t.sampleRate))
                         + attribute("name", x(t.name)) + attribute("start", "0s")
                         + attribute("duration", frameTime(t.frames, t.sampleRate))
                         + attribute("audioRole", x(roles[i])) + QStringLiteral("/>"));
    }
    rows.add(24, QStringLiteral("</asset-clip>"));
    rows.add(20, QStringLiteral("</spine>"));
    rows.add(16, QStringLiteral("</sequence>"));
    rows.add(12, QStringLiteral("</project>"));
    rows.add(8, QStringLiteral("</event>"));
    rows.add(4, QStringLiteral("</library>"));
    rows.add(0, QStringLiteral("</fcpxml>"));
    return rows.text();
}

} // namespace tapegrove

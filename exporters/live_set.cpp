#include "exporters/ableton_exporter.h"
#include "exporters/regex_rewrite.h"
#include "exporters/stop_check.h"

#include "base/errors.h"
#include "base/name_text.h"
#include "base/number_text.h"

#include <QDateTime>
#include <QFileInfo>

#include <algorithm>
#include <cmath>
#include <functional>
#include <limits>
#include <optional>
#include <vector>

namespace tapegrove {

namespace {

using RegexRewrite::compile;
using RegexRewrite::HeadedPattern;

const char* const kTemplateMessage = "O modelo do Ableton não tem uma pista de áudio com um clipe no arranjo.";
const char* const kTrackTooLarge = "Modelo do Ableton grande demais: a primeira pista de áudio passa de 4 MiB.";
const char* const kClipTooLarge = "Modelo do Ableton grande demais: o primeiro clipe dessa pista passa de 1 MiB.";
const char* const kUnreadableText = "Modelo do Ableton ilegível.";
const char* const kSetTooLarge = "Modelo do Ableton grande demais para esta música: o Live Set passaria de 256 MiB.";
static_assert(AbletonExporter::kTrackPieceLimit == std::int64_t{4} << 20, "the refusal names the bound");
static_assert(AbletonExporter::kClipPieceLimit == std::int64_t{1} << 20, "the refusal names the bound");
static_assert(AbletonExporter::kSetTextLimit == std::int64_t{256} << 20, "the refusal names the bound");

// The patterns of the rewrites, compiled once per Live Set. Those that run
// over a whole track or the whole set are found by their heads, so that a
// stop is seen while they search.
struct Patterns {
    HeadedPattern counter = headed("NextPointeeId Value=\"", QStringLiteral("NextPointeeId Value=\"\\d+\""));

    QRegularExpression clipStart = compile(QStringLiteral("<AudioClip Id=\"\\d+\" Time=\"[^\"]*\">"));
    QRegularExpression name = valueOf("Name");
    QRegularExpression colorValue = compile(QStringLiteral("<Color Value=\"\\d+\" />"));
    QRegularExpression path = valueOf("Path");
    QRegularExpression relativePath = valueOf("RelativePath");
    QRegularExpression relativePathType = compile(QStringLiteral("<RelativePathType Value=\"\\d+\" />"));
    QRegularExpression originalFileSize = compile(QStringLiteral("<OriginalFileSize Value=\"\\d+\" />"));
    QRegularExpression originalCrc = compile(QStringLiteral("<OriginalCrc Value=\"\\d+\" />"));
    QRegularExpression lastModDate = compile(QStringLiteral("<LastModDate Value=\"\\d+\" />"));
    QRegularExpression browserContentPath = valueOf("BrowserContentPath");
    QRegularExpression defaultDuration = compile(QStringLiteral("<DefaultDuration Value=\"\\d+\" />"));
    QRegularExpression defaultSampleRate = compile(QStringLiteral("<DefaultSampleRate Value=\"\\d+\" />"));
    QRegularExpression warpMarkers = compile(QStringLiteral("<WarpMarkers>.*?</WarpMarkers>"));
    QRegularExpression startRelative = valueOf("StartRelative");
    QRegularExpression clipTimes[7] = {valueOf("CurrentStart"), valueOf("CurrentEnd"), valueOf("LoopStart"),
                                       valueOf("LoopEnd"),      valueOf("OutMarker"),  valueOf("HiddenLoopStart"),
                                       valueOf("HiddenLoopEnd")};
    QRegularExpression leftTime = valueOf("LeftTime");
    QRegularExpression rightTime = valueOf("RightTime");

    HeadedPattern trackId = headed("<AudioTrack Id=\"", QStringLiteral("<AudioTrack Id=\"\\d+\""));
    QRegularExpression anyId = compile(QStringLiteral(" Id=\"(\\d+)\""), false);
    HeadedPattern effectiveName = headedValueOf("EffectiveName");
    HeadedPattern userName = headedValueOf("UserName");
    HeadedPattern memorizedName = headedValueOf("MemorizedFirstClipName");
    HeadedPattern trackColor = headed("<Color Value=\"", colorValue.pattern());
    HeadedPattern speaker =
        headed("<Speaker>", QStringLiteral("(<Speaker>\\s*<LomId Value=\"0\" />\\s*<Manual Value=\")true(\")"));

    HeadedPattern tempo =
        headed("<Tempo>", QStringLiteral("(<Tempo>\\s*<LomId Value=\"0\" />\\s*<Manual Value=\")[^\"]*"));
    HeadedPattern timeSignature = headed(
        "<TimeSignature>", QStringLiteral("(<TimeSignature>\\s*<LomId Value=\"0\" />\\s*<Manual Value=\")[^\"]*"));
    HeadedPattern tempoEvent =
        headed("<PointeeId Value=\"8\" />",
               QStringLiteral("(<PointeeId Value=\"8\" />\\s*</EnvelopeTarget>\\s*<Automation>\\s*<Events>\\s*"
                              "<FloatEvent Id=\"\\d+\" Time=\"-63072000\" Value=\")[^\"]*"));
    HeadedPattern timeSignatureEvent =
        headed("<PointeeId Value=\"10\" />",
               QStringLiteral("(<PointeeId Value=\"10\" />\\s*</EnvelopeTarget>\\s*<Automation>\\s*<Events>\\s*"
                              "<EnumEvent Id=\"\\d+\" Time=\"-63072000\" Value=\")[^\"]*"));
    HeadedPattern currentTime = headedValueOf("CurrentTime");

    static QRegularExpression valueOf(const char* element)
    {
        return compile(QLatin1Char('<') + QLatin1String(element) + QStringLiteral(" Value=\"[^\"]*\" />"));
    }
    static HeadedPattern headed(const char* head, const QString& pattern)
    {
        return HeadedPattern{compile(pattern), QString::fromUtf8(head)};
    }
    static HeadedPattern headedValueOf(const char* element)
    {
        return HeadedPattern{valueOf(element), QLatin1Char('<') + QLatin1String(element) + QStringLiteral(" Value=\"")};
    }
};

// The template's pieces that every track and every clip is made from.
struct Pieces {
    qsizetype trackAt = 0;    // where the track starts in the template's text
    QString track;            // the first three-tab audio track, through its end tag and line feed
    QString clip;             // the first arrangement clip inside it
    std::int64_t counter = 0; // the template's NextPointeeId
    // How often each piece stands in what holds it, counted as the copies are
    // replaced (left to right, never overlapping): every copy of the track
    // gets all the tracks written, every copy of the clip all of a track's clips.
    std::int64_t trackCopies = 1;
    std::int64_t clipCopies = 1;
    // Sizes as UTF-8, the measure of the bounds.
    std::int64_t templateBytes = 0;
    std::int64_t trackBytes = 0;
    std::int64_t clipBytes = 0;
};

// How often `piece` stands in `text` from `from` on, without overlaps.
std::int64_t copiesOf(QStringView text, QStringView piece, qsizetype from = 0)
{
    std::int64_t copies = 0;
    for (qsizetype at = text.indexOf(piece, from); at >= 0; at = text.indexOf(piece, at + piece.size()))
        ++copies;
    return copies;
}

// Finds the pieces and holds them to their bounds. The track and the clip
// are found by plain searches that give what the lazy patterns
// `\t\t\t<AudioTrack .*?</AudioTrack>\n` and `<AudioClip Id="\d+"
// Time="[^"]*">.*?</AudioClip>` would: the pattern engine gives up on a lazy
// run of some ten million characters, and the bounds can only be checked once
// the pieces are found.
Pieces templatePieces(const Patterns& p, const QString& text)
{
    const QLatin1String trackHead("\t\t\t<AudioTrack ");
    const QLatin1String trackTail("</AudioTrack>\n");
    const qsizetype trackStart = text.indexOf(trackHead);
    require(trackStart >= 0, kTemplateMessage);
    const qsizetype trackEnd = text.indexOf(trackTail, trackStart + trackHead.size());
    require(trackEnd >= 0, kTemplateMessage);
    const QStringView track = QStringView(text).mid(trackStart, trackEnd + trackTail.size() - trackStart);
    Pieces pieces;
    pieces.trackBytes = NameText::utf8Size(track);
    require(pieces.trackBytes <= AbletonExporter::kTrackPieceLimit, kTrackTooLarge);
    pieces.trackAt = trackStart;
    pieces.track = track.toString();
    qsizetype clipStart = 0;
    qsizetype tagEnd = 0;
    {
        const QRegularExpressionMatch tag = RegexRewrite::match(p.clipStart, pieces.track);
        require(tag.hasMatch(), kTemplateMessage);
        clipStart = tag.capturedStart();
        tagEnd = tag.capturedEnd();
    }
    const QLatin1String clipTail("</AudioClip>");
    const qsizetype clipEnd = pieces.track.indexOf(clipTail, tagEnd);
    require(clipEnd >= 0, kTemplateMessage);
    const QStringView clip = QStringView(pieces.track).mid(clipStart, clipEnd + clipTail.size() - clipStart);
    pieces.clipBytes = NameText::utf8Size(clip);
    require(pieces.clipBytes <= AbletonExporter::kClipPieceLimit, kClipTooLarge);
    pieces.clip = clip.toString();
    pieces.clipCopies = copiesOf(pieces.track, pieces.clip);
    pieces.trackCopies = copiesOf(text, pieces.track, trackStart);
    pieces.templateBytes = NameText::utf8Size(text);

    QString digits;
    {
        const std::optional<QRegularExpressionMatch> counter = RegexRewrite::firstMatch(p.counter, text, {});
        require(counter.has_value(), kTemplateMessage);
        for (const QChar c : counter->capturedView(0))
            if (c.unicode() >= '0' && c.unicode() <= '9')
                digits.append(c);
    }
    bool ok = false;
    pieces.counter = digits.toLongLong(&ok);
    require(ok, kTemplateMessage);
    return pieces;
}

// The set's size as UTF-8, held to its bound. The set is the template with
// every copy of its track replaced by all the tracks written, so it weighs the
// rest of the template plus the copies times what the tracks weigh together.
// It is projected from the pieces before anything is built, so a template
// whose pieces repeat is refused at once, and counted again as the copies
// are made (names and paths add to each), so no set costs more than the bound.
class SetSize {
public:
    SetSize(const Pieces& pieces, std::int64_t limit)
        : m_outside(pieces.templateBytes - pieces.trackCopies * pieces.trackBytes),
          m_copies(pieces.trackCopies),
          m_room(limit - m_outside),
          m_shell(pieces.trackBytes - pieces.clipCopies * pieces.clipBytes),
          m_clipCopies(pieces.clipCopies),
          m_clipBytes(pieces.clipBytes)
    {
    }

    // The set as the template's pieces make it, before the values are set;
    // refused when that passes the bound.
    std::int64_t projected(const std::vector<AlsTrack>& tracks) const
    {
        std::int64_t all = 0;
        for (const AlsTrack& track : tracks) {
            const auto clips = static_cast<std::int64_t>(track.clips.size());
            std::int64_t joined = 0; // the clips, one line feed between each two
            const bool fits = !__builtin_mul_overflow(clips, m_clipBytes, &joined)
                              && !__builtin_add_overflow(joined, std::max<std::int64_t>(clips - 1, 0), &joined)
                              && !__builtin_mul_overflow(joined, m_clipCopies, &joined)
                              && !__builtin_add_overflow(joined, m_shell, &joined)
                              && !__builtin_add_overflow(all, joined, &all);
            require(fits, kSetTooLarge);
            requireFits(all);
        }
        return m_outside + m_copies * all;
    }

    // Refuses tracks of `tracksBytes` together that, written into every copy, pass the bound.
    void requireFits(std::int64_t tracksBytes) const
    {
        require(m_room >= 0 && tracksBytes <= m_room / m_copies, kSetTooLarge);
    }

    // The same for a track being built: `clipsBytes` of its clips, in every copy of the clip.
    void requireFits(std::int64_t tracksBytes, std::int64_t clipsBytes) const
    {
        std::int64_t inTrack = 0;
        const bool fits = !__builtin_mul_overflow(clipsBytes, m_clipCopies, &inTrack)
                          && !__builtin_add_overflow(inTrack, m_shell, &inTrack)
                          && !__builtin_add_overflow(inTrack, tracksBytes, &inTrack);
        require(fits, kSetTooLarge);
        requireFits(inTrack);
    }

private:
    std::int64_t m_outside;    // the template without the copies of its track
    std::int64_t m_copies;     // copies of the track in the template, at least one
    std::int64_t m_room;       // what those copies may weigh together
    std::int64_t m_shell;      // a track copy without its clips
    std::int64_t m_clipCopies; // copies of the clip in the track, at least one
    std::int64_t m_clipBytes;  // one copy of the clip
};

QString valueElement(const char* element, const QString& value)
{
    return QLatin1Char('<') + QLatin1String(element) + QStringLiteral(" Value=\"") + value + QStringLiteral("\" />");
}

// The size and modification time of a WAV, as the clip's file reference holds them.
struct FileFacts {
    std::int64_t size = 0;
    std::int64_t modified = 0;
};

FileFacts fileFacts(const QString& path)
{
    const QFileInfo info(path);
    FileFacts facts;
    if (info.exists()) {
        facts.size = info.size();
        facts.modified = info.lastModified().toSecsSinceEpoch();
    } else {
        facts.modified = QDateTime::currentSecsSinceEpoch();
    }
    return facts;
}

QString clipText(const Patterns& p, const QString& clipTemplate, const AlsTrack& track, std::int64_t position,
                 const FrameRange& range, double bps, const QString& escapedName, const QString& escapedPath,
                 const FileFacts& facts)
{
    using AbletonExporter::num;
    using RegexRewrite::sub;
    const double sr = static_cast<double>(track.sampleRate);
    const double offsetSeconds = static_cast<double>(track.offset) / sr;
    const double startSeconds = static_cast<double>(range.first) / sr;
    const double endSeconds = static_cast<double>(range.second) / sr;
    const double beatStart = (offsetSeconds + startSeconds) * bps;
    const double beatEnd = (offsetSeconds + endSeconds) * bps;

    QString text = sub(clipTemplate, p.clipStart,
                       QStringLiteral("<AudioClip Id=\"") + integerText(position) + QStringLiteral("\" Time=\"")
                           + num(beatStart) + QStringLiteral("\">"));
    const char* const timeNames[7] = {"CurrentStart", "CurrentEnd",      "LoopStart",    "LoopEnd",
                                      "OutMarker",    "HiddenLoopStart", "HiddenLoopEnd"};
    const double timeValues[7] = {beatStart, beatEnd, startSeconds, endSeconds, endSeconds, startSeconds, endSeconds};
    for (int i = 0; i < 7; ++i)
        text = sub(std::move(text), p.clipTimes[i], valueElement(timeNames[i], num(timeValues[i])));
    text = sub(std::move(text), p.leftTime, valueElement("LeftTime", num(beatStart)));
    text = sub(std::move(text), p.rightTime, valueElement("RightTime", num(beatEnd)));
    text = sub(std::move(text), p.startRelative, valueElement("StartRelative", QStringLiteral("0")));
    text = sub(std::move(text), p.name, valueElement("Name", AbletonExporter::esc(escapedName)));
    text = sub(std::move(text), p.colorValue, valueElement("Color", integerText(track.color)));
    text.replace(QLatin1String("<IsWarped Value=\"true\" />"), QLatin1String("<IsWarped Value=\"false\" />"));
    text = sub(std::move(text), p.path, valueElement("Path", AbletonExporter::esc(escapedPath)), true);
    text = sub(std::move(text), p.relativePath, valueElement("RelativePath", QString()), true);
    text = sub(std::move(text), p.relativePathType, valueElement("RelativePathType", QStringLiteral("0")), true);
    text = sub(std::move(text), p.originalFileSize, valueElement("OriginalFileSize", integerText(facts.size)), true);
    text = sub(std::move(text), p.originalCrc, valueElement("OriginalCrc", QStringLiteral("0")), true);
    text = sub(std::move(text), p.lastModDate, valueElement("LastModDate", integerText(facts.modified)));
    text = sub(std::move(text), p.browserContentPath, valueElement("BrowserContentPath", QString()));
    text = sub(std::move(text), p.defaultDuration, valueElement("DefaultDuration", integerText(track.frames)));
    text = sub(std::move(text), p.defaultSampleRate, valueElement("DefaultSampleRate", integerText(track.sampleRate)));
    text = sub(std::move(text), p.warpMarkers,
               QStringLiteral("<WarpMarkers>\n<WarpMarker Id=\"0\" SecTime=\"0\" BeatTime=\"0\" />\n"
                              "<WarpMarker Id=\"1\" SecTime=\"1\" BeatTime=\"")
                   + num(bps) + QStringLiteral("\" />\n</WarpMarkers>"));
    return text;
}

// Every ` Id="N"` with N >= 1000 gets the next value of the set-wide counter.
// A track may hold a great many identifiers: a stop is asked for now and then.
QString renumber(const Patterns& p, const QString& text, std::int64_t& counter,
                 const std::function<bool()>& cancelled)
{
    constexpr int kMatchesBetweenAsks = 4096;
    QString out;
    out.reserve(text.size() + 64);
    qsizetype copied = 0;
    int sinceAsked = 0;
    auto matches = p.anyId.globalMatch(text);
    while (matches.hasNext()) {
        if (++sinceAsked == kMatchesBetweenAsks) {
            sinceAsked = 0;
            stopIfAsked(cancelled);
        }
        const QRegularExpressionMatch match = matches.next();
        out.append(QStringView(text).mid(copied, match.capturedStart() - copied));
        bool ok = false;
        const qlonglong id = match.capturedView(1).toLongLong(&ok);
        if (ok && id >= 1000) {
            require(counter < std::numeric_limits<std::int64_t>::max(), kTemplateMessage);
            ++counter;
            out.append(QStringLiteral(" Id=\"") + integerText(counter) + QLatin1Char('"'));
        } else {
            out.append(match.capturedView(0));
        }
        copied = match.capturedEnd();
    }
    RegexRewrite::requireFinished(matches);
    out.append(QStringView(text).mid(copied));
    return out;
}

// `text` with each of the `copies` copies of `piece` in it (left to right,
// never overlapping) replaced by `with`, in one pass: QString::replace moves
// the rest of the text once per copy, which a track whose clip repeats makes
// quadratic. A stop is asked for before each copy.
QString replaceCopies(const QString& text, const QString& piece, const QString& with, std::int64_t copies,
                      const std::function<bool()>& cancelled)
{
    QString out;
    out.reserve(text.size() + static_cast<qsizetype>(copies) * (with.size() - piece.size()));
    qsizetype from = 0;
    for (qsizetype at = text.indexOf(piece); at >= 0; at = text.indexOf(piece, from)) {
        stopIfAsked(cancelled);
        out.append(QStringView(text).mid(from, at - from));
        out.append(with);
        from = at + piece.size();
    }
    out.append(QStringView(text).mid(from));
    return out;
}

// NameText::utf8Size() of a text that may weigh a set's worth, a piece at a
// time with a stop asked for before each; no pair of surrogates is split.
std::int64_t utf8Size(const QString& text, const std::function<bool()>& cancelled)
{
    constexpr qsizetype kPiece = qsizetype{1} << 22;
    std::int64_t bytes = 0;
    for (qsizetype at = 0; at < text.size();) {
        stopIfAsked(cancelled);
        qsizetype end = std::min(text.size(), at + kPiece);
        if (end < text.size() && text[end].isLowSurrogate())
            ++end;
        bytes += NameText::utf8Size(QStringView(text).mid(at, end - at));
        at = end;
    }
    return bytes;
}

// One track of the set, from the template's track with its clip copies
// replaced by the track's clips. `tracksBytes` is what the tracks before it
// weigh: the clips are held to the set's bound as they are made. A stop is
// asked for before each clip and each rewrite, since one track can hold a
// set's worth of text.
QString trackText(const Patterns& p, const Pieces& pieces, const SetSize& size, std::int64_t tracksBytes,
                  const AlsTrack& track, std::int64_t index, double bps, std::int64_t& counter,
                  const std::function<bool()>& cancelled)
{
    using RegexRewrite::sub;
    const FileFacts facts = fileFacts(track.wav);
    const QString escapedName = AbletonExporter::xml(track.name);
    const QString escapedPath = AbletonExporter::xml(track.wav);

    QString clips;
    std::int64_t clipsBytes = 0;
    for (std::size_t c = 0; c < track.clips.size(); ++c) {
        stopIfAsked(cancelled);
        QString clip = clipText(p, pieces.clip, track, static_cast<std::int64_t>(c), track.clips[c], bps,
                                escapedName, escapedPath, facts);
        clipsBytes += NameText::utf8Size(clip) + (c > 0 ? 1 : 0);
        size.requireFits(tracksBytes, clipsBytes);
        if (c > 0)
            clips.append(QLatin1Char('\n'));
        clips.append(clip);
    }
    QString text = replaceCopies(pieces.track, pieces.clip, clips, pieces.clipCopies, cancelled);
    clips = QString();

    const QString nameValue = AbletonExporter::esc(escapedName);
    const auto rewrite = [&](const HeadedPattern& pattern, const QString& replacement) {
        text = sub(std::move(text), pattern, replacement, cancelled);
    };
    rewrite(p.trackId, QStringLiteral("<AudioTrack Id=\"") + integerText(100 + index) + QLatin1Char('"'));
    stopIfAsked(cancelled);
    text = renumber(p, text, counter, cancelled);
    rewrite(p.effectiveName, valueElement("EffectiveName", nameValue));
    rewrite(p.userName, valueElement("UserName", nameValue));
    rewrite(p.memorizedName, valueElement("MemorizedFirstClipName", nameValue));
    rewrite(p.trackColor, valueElement("Color", integerText(track.color)));
    stopIfAsked(cancelled);
    text.replace(QLatin1String("<IsContentSelectedInDocument Value=\"true\" />"),
                 QLatin1String("<IsContentSelectedInDocument Value=\"false\" />"));
    if (track.muted)
        rewrite(p.speaker, QStringLiteral("$1false$2"));
    return text;
}

// 99 × log2(denominator), rounded, + numerator - 1: Live's code of a time signature.
std::int64_t timeSignatureCode(std::int64_t numerator, std::int64_t denominator)
{
    const double k = denominator < 2 ? 0.0 : std::round(std::log2(static_cast<double>(denominator)));
    return 99 * static_cast<std::int64_t>(k) + (numerator - 1);
}

} // namespace

const std::vector<std::int64_t>& AbletonExporter::palette()
{
    static const std::vector<std::int64_t> colors = {8, 1, 5, 12, 11, 7, 3, 0, 6, 10};
    return colors;
}

std::int64_t AbletonExporter::liveColor(std::int64_t index)
{
    std::int64_t r = index % 10;
    if (r < 0)
        r += 10;
    return palette()[static_cast<std::size_t>(r)];
}

QString AbletonExporter::buildSet(const QString& templateText, const std::vector<AlsTrack>& tracks, double bpm,
                                  std::int64_t numerator, std::int64_t denominator,
                                  const std::function<bool()>& cancelled, std::int64_t setLimit)
{
    // What the set is made of, the template and the escaped values, is then
    // valid UTF-16 too, as the searches by head rely on.
    require(QStringView(templateText).isValidUtf16(), kUnreadableText);
    const Patterns p;
    const Pieces pieces = templatePieces(p, templateText);
    const SetSize size(pieces, setLimit);
    // Refused here, before anything is built, when the pieces alone pass the bound.
    const std::int64_t projected = size.projected(tracks);
    const double bps = bpm / 60.0;
    std::int64_t counter = pieces.counter;

    // The tracks are written straight into the set's text, so the set is held
    // once, not once more as a list of tracks; room for what the pieces
    // promise is made at once, so the text is not moved as it grows.
    QString text;
    text.reserve(static_cast<qsizetype>(projected));
    text.append(QStringView(templateText).left(pieces.trackAt));
    const qsizetype joinedStart = text.size();
    std::int64_t tracksBytes = 0;
    for (std::size_t i = 0; i < tracks.size(); ++i) {
        stopIfAsked(cancelled);
        const QString track =
            trackText(p, pieces, size, tracksBytes, tracks[i], static_cast<std::int64_t>(i), bps, counter, cancelled);
        tracksBytes += NameText::utf8Size(track);
        size.requireFits(tracksBytes);
        text += track;
    }
    // Every further copy of the template track gets the same tracks, copied
    // from the set itself.
    const qsizetype joinedSize = text.size() - joinedStart;
    constexpr qsizetype kCopyPiece = qsizetype{1} << 22;
    qsizetype from = pieces.trackAt + pieces.track.size();
    for (qsizetype at = templateText.indexOf(pieces.track, from); at >= 0;
         at = templateText.indexOf(pieces.track, from)) {
        stopIfAsked(cancelled);
        text.append(QStringView(templateText).mid(from, at - from));
        // A piece at a time, asking between: the tracks may weigh most of the bound.
        for (qsizetype done = 0; done < joinedSize; done += kCopyPiece) {
            stopIfAsked(cancelled);
            text.append(QStringView(text).mid(joinedStart + done, std::min(kCopyPiece, joinedSize - done)));
        }
        from = at + pieces.track.size();
    }
    text.append(QStringView(templateText).mid(from));

    using RegexRewrite::setAfter;
    using RegexRewrite::sub;
    require(counter < std::numeric_limits<std::int64_t>::max(), kTemplateMessage);
    // Each rewrite may search the whole set.
    const auto rewrite = [&](const HeadedPattern& pattern, const QString& replacement) {
        text = sub(std::move(text), pattern, replacement, cancelled);
    };
    const auto setValue = [&](const HeadedPattern& pattern, const QString& value) {
        text = setAfter(std::move(text), pattern, value, cancelled);
    };
    rewrite(p.counter, QStringLiteral("NextPointeeId Value=\"") + integerText(counter + 1) + QLatin1Char('"'));
    const QString code = integerText(timeSignatureCode(numerator, denominator));
    setValue(p.tempo, num(bpm));
    setValue(p.timeSignature, code);
    setValue(p.tempoEvent, num(bpm));
    setValue(p.timeSignatureEvent, code);
    rewrite(p.currentTime, QStringLiteral("<CurrentTime Value=\"0\" />"));
    // The values just set change the set by a few bytes; the bound is on what is written.
    require(utf8Size(text, cancelled) <= setLimit, kSetTooLarge);
    return text;
}

} // namespace tapegrove

#include "exporters/ableton_exporter.h"
#include "exporters/regex_rewrite.h"

#include "base/errors.h"
#include "base/name_text.h"
#include "base/number_text.h"

#include <QDateTime>
#include <QFileInfo>

#include <cmath>
#include <functional>
#include <limits>
#include <optional>

namespace tapegrove {

namespace {

using RegexRewrite::compile;

const char* const kTemplateMessage = "O modelo do Ableton não tem uma pista de áudio com um clipe no arranjo.";
const char* const kTrackTooLarge = "Modelo do Ableton grande demais: a primeira pista de áudio passa de 4 MiB.";
const char* const kClipTooLarge = "Modelo do Ableton grande demais: o primeiro clipe dessa pista passa de 1 MiB.";
static_assert(AbletonExporter::kTrackPieceLimit == std::int64_t{4} << 20, "the refusal names the bound");
static_assert(AbletonExporter::kClipPieceLimit == std::int64_t{1} << 20, "the refusal names the bound");

// The patterns of the rewrites, compiled once per Live Set.
struct Patterns {
    QRegularExpression counter = compile(QStringLiteral("NextPointeeId Value=\"\\d+\""));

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

    QRegularExpression trackId = compile(QStringLiteral("<AudioTrack Id=\"\\d+\""));
    QRegularExpression anyId = compile(QStringLiteral(" Id=\"(\\d+)\""), false);
    QRegularExpression effectiveName = valueOf("EffectiveName");
    QRegularExpression userName = valueOf("UserName");
    QRegularExpression memorizedName = valueOf("MemorizedFirstClipName");
    QRegularExpression speaker =
        compile(QStringLiteral("(<Speaker>\\s*<LomId Value=\"0\" />\\s*<Manual Value=\")true(\")"));

    QRegularExpression tempo = compile(QStringLiteral("(<Tempo>\\s*<LomId Value=\"0\" />\\s*<Manual Value=\")[^\"]*"));
    QRegularExpression timeSignature =
        compile(QStringLiteral("(<TimeSignature>\\s*<LomId Value=\"0\" />\\s*<Manual Value=\")[^\"]*"));
    QRegularExpression tempoEvent =
        compile(QStringLiteral("(<PointeeId Value=\"8\" />\\s*</EnvelopeTarget>\\s*<Automation>\\s*<Events>\\s*"
                               "<FloatEvent Id=\"\\d+\" Time=\"-63072000\" Value=\")[^\"]*"));
    QRegularExpression timeSignatureEvent =
        compile(QStringLiteral("(<PointeeId Value=\"10\" />\\s*</EnvelopeTarget>\\s*<Automation>\\s*<Events>\\s*"
                               "<EnumEvent Id=\"\\d+\" Time=\"-63072000\" Value=\")[^\"]*"));
    QRegularExpression currentTime = valueOf("CurrentTime");

    static QRegularExpression valueOf(const char* element)
    {
        return compile(QLatin1Char('<') + QLatin1String(element) + QStringLiteral(" Value=\"[^\"]*\" />"));
    }
};

// The template's pieces that every track and every clip is made from.
struct Pieces {
    qsizetype trackAt = 0;    // where the track starts in the template's text
    QString track;            // the first three-tab audio track, through its end tag and line feed
    QString clip;             // the first arrangement clip inside it
    std::int64_t counter = 0; // the template's NextPointeeId
};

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
    require(NameText::utf8Size(track) <= AbletonExporter::kTrackPieceLimit, kTrackTooLarge);

    Pieces pieces;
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
    require(NameText::utf8Size(clip) <= AbletonExporter::kClipPieceLimit, kClipTooLarge);
    pieces.clip = clip.toString();

    QString digits;
    {
        const QRegularExpressionMatch counter = RegexRewrite::match(p.counter, text);
        require(counter.hasMatch(), kTemplateMessage);
        for (const QChar c : counter.capturedView(0))
            if (c.unicode() >= '0' && c.unicode() <= '9')
                digits.append(c);
    }
    bool ok = false;
    pieces.counter = digits.toLongLong(&ok);
    require(ok, kTemplateMessage);
    return pieces;
}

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
QString renumber(const Patterns& p, const QString& text, std::int64_t& counter)
{
    QString out;
    out.reserve(text.size() + 64);
    qsizetype copied = 0;
    auto matches = p.anyId.globalMatch(text);
    while (matches.hasNext()) {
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

// Throws CancellationError when the caller asks to stop.
void stopIfAsked(const std::function<bool()>& cancelled)
{
    if (cancelled && cancelled())
        throw CancellationError();
}

QString trackText(const Patterns& p, const Pieces& pieces, const AlsTrack& track, std::int64_t index, double bps,
                  std::int64_t& counter, const std::function<bool()>& cancelled)
{
    using RegexRewrite::sub;
    const FileFacts facts = fileFacts(track.wav);
    const QString escapedName = AbletonExporter::xml(track.name);
    const QString escapedPath = AbletonExporter::xml(track.wav);

    QString clips;
    for (std::size_t c = 0; c < track.clips.size(); ++c) {
        stopIfAsked(cancelled);
        if (c > 0)
            clips.append(QLatin1Char('\n'));
        clips.append(clipText(p, pieces.clip, track, static_cast<std::int64_t>(c), track.clips[c], bps, escapedName,
                              escapedPath, facts));
    }
    QString text = pieces.track;
    text.replace(pieces.clip, clips);
    clips = QString();

    text = sub(std::move(text), p.trackId,
               QStringLiteral("<AudioTrack Id=\"") + integerText(100 + index) + QLatin1Char('"'));
    text = renumber(p, text, counter);
    const QString nameValue = AbletonExporter::esc(escapedName);
    text = sub(std::move(text), p.effectiveName, valueElement("EffectiveName", nameValue));
    text = sub(std::move(text), p.userName, valueElement("UserName", nameValue));
    text = sub(std::move(text), p.memorizedName, valueElement("MemorizedFirstClipName", nameValue));
    text = sub(std::move(text), p.colorValue, valueElement("Color", integerText(track.color)));
    text.replace(QLatin1String("<IsContentSelectedInDocument Value=\"true\" />"),
                 QLatin1String("<IsContentSelectedInDocument Value=\"false\" />"));
    if (track.muted)
        text = sub(std::move(text), p.speaker, QStringLiteral("$1false$2"));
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
                                  const std::function<bool()>& cancelled)
{
    const Patterns p;
    const Pieces pieces = templatePieces(p, templateText);
    const double bps = bpm / 60.0;
    std::int64_t counter = pieces.counter;

    // The tracks are written straight into the set's text, so the set is held
    // once, not once more as a list of tracks.
    QString text = templateText.left(pieces.trackAt);
    const qsizetype joinedStart = text.size();
    for (std::size_t i = 0; i < tracks.size(); ++i) {
        stopIfAsked(cancelled);
        text += trackText(p, pieces, tracks[i], static_cast<std::int64_t>(i), bps, counter, cancelled);
    }
    // Every further copy of the template track gets the same tracks.
    std::optional<QString> joined;
    qsizetype from = pieces.trackAt + pieces.track.size();
    for (qsizetype at = templateText.indexOf(pieces.track, from); at >= 0;
         at = templateText.indexOf(pieces.track, from)) {
        if (!joined)
            joined = text.mid(joinedStart);
        text.append(QStringView(templateText).mid(from, at - from));
        text.append(*joined);
        from = at + pieces.track.size();
    }
    joined.reset();
    text.append(QStringView(templateText).mid(from));

    using RegexRewrite::setAfter;
    using RegexRewrite::sub;
    require(counter < std::numeric_limits<std::int64_t>::max(), kTemplateMessage);
    text = sub(std::move(text), p.counter,
               QStringLiteral("NextPointeeId Value=\"") + integerText(counter + 1) + QLatin1Char('"'));
    const QString code = integerText(timeSignatureCode(numerator, denominator));
    text = setAfter(std::move(text), p.tempo, num(bpm));
    text = setAfter(std::move(text), p.timeSignature, code);
    text = setAfter(std::move(text), p.tempoEvent, num(bpm));
    text = setAfter(std::move(text), p.timeSignatureEvent, code);
    text = sub(std::move(text), p.currentTime, QStringLiteral("<CurrentTime Value=\"0\" />"));
    return text;
}

} // namespace tapegrove

#include "testing/live_set_templates.h"

#include <stdexcept>

namespace tapegrove::testkit {

namespace {

QString repeated(const QString& piece, int copies, const QString& between)
{
    QString out;
    out.reserve(copies * (piece.size() + between.size()));
    out += piece;
    for (int i = 1; i < copies; ++i) {
        out += between;
        out += piece;
    }
    return out;
}

} // namespace

QString repeatedPieces(const QString& templateText, int trackCopies, int clipCopies)
{
    const QString trackHead = QStringLiteral("\t\t\t<AudioTrack ");
    const QString trackTail = QStringLiteral("</AudioTrack>\n");
    const qsizetype trackStart = templateText.indexOf(trackHead);
    const qsizetype trackEnd = trackStart < 0 ? -1 : templateText.indexOf(trackTail, trackStart);
    if (trackEnd < 0)
        throw std::runtime_error("the template has no audio track");
    QString track = templateText.mid(trackStart, trackEnd + trackTail.size() - trackStart);

    const qsizetype clipStart = track.indexOf(QStringLiteral("<AudioClip "));
    const QString clipTail = QStringLiteral("</AudioClip>");
    const qsizetype clipEnd = clipStart < 0 ? -1 : track.indexOf(clipTail, clipStart);
    if (clipEnd < 0)
        throw std::runtime_error("the template's audio track has no clip");
    const qsizetype clipSize = clipEnd + clipTail.size() - clipStart;
    track.replace(clipStart, clipSize, repeated(track.mid(clipStart, clipSize), clipCopies, QStringLiteral("\n")));

    const QString tracks = repeated(track, trackCopies, QString());
    QString out;
    out.reserve(templateText.size() + tracks.size());
    out += QStringView(templateText).left(trackStart);
    out += tracks;
    out += QStringView(templateText).mid(trackEnd + trackTail.size());
    return out;
}

} // namespace tapegrove::testkit

#include "base/file_name_fit.h"

#include <QTextBoundaryFinder>

namespace tapegrove {

namespace {

qsizetype utf8Size(QStringView text)
{
    qsizetype bytes = 0;
    for (qsizetype i = 0; i < text.size(); ++i) {
        const char16_t unit = text[i].unicode();
        if (unit < 0x80)
            bytes += 1;
        else if (unit < 0x800)
            bytes += 2;
        else if (QChar::isHighSurrogate(unit) && i + 1 < text.size() && QChar::isLowSurrogate(text[i + 1].unicode())) {
            bytes += 4;
            ++i;
        } else
            bytes += 3; // a lone surrogate is written as U+FFFD
    }
    return bytes;
}

} // namespace

QString fitFileName(const QString& head, const QString& tail, qsizetype limit)
{
    const qsizetype tailBytes = utf8Size(tail);
    if (utf8Size(head) + tailBytes <= limit)
        return head + tail;

    const qsizetype budget = limit - tailBytes;
    qsizetype keep = 0;
    qsizetype used = 0;
    QTextBoundaryFinder graphemes(QTextBoundaryFinder::Grapheme, head);
    for (qsizetype at = graphemes.toNextBoundary(); at > 0; at = graphemes.toNextBoundary()) {
        used += utf8Size(QStringView(head).mid(keep, at - keep));
        if (used > budget)
            break;
        keep = at;
    }
    return head.left(keep) + tail;
}

} // namespace tapegrove

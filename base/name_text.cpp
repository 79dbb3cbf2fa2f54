#include "base/name_text.h"

#include <QTextBoundaryFinder>

#include <vector>

namespace tapegrove {

bool NameText::isAlphanumeric(char32_t scalar)
{
    switch (QChar::category(scalar)) {
        case QChar::Letter_Uppercase:
        case QChar::Letter_Lowercase:
        case QChar::Letter_Titlecase:
        case QChar::Letter_Modifier:
        case QChar::Letter_Other:
        case QChar::Mark_NonSpacing:
        case QChar::Mark_SpacingCombining:
        case QChar::Mark_Enclosing:
        case QChar::Number_DecimalDigit:
        case QChar::Number_Letter:
        case QChar::Number_Other:
            return true;
        default:
            return false;
    }
}

namespace {

// Where each user-perceived character of `text` ends, in order; the last is
// text.size(). Never between the two halves of a surrogate pair.
std::vector<qsizetype> characterEnds(QStringView text)
{
    std::vector<qsizetype> ends;
    QTextBoundaryFinder graphemes(QTextBoundaryFinder::Grapheme, text.data(), text.size());
    for (qsizetype at = graphemes.toNextBoundary(); at > 0; at = graphemes.toNextBoundary()) {
        // After Thai, Khmer or Myanmar text Qt's grapheme search can report a boundary
        // inside an astral character; a cut there would leave half of it.
        if (at < text.size() && text[at - 1].isHighSurrogate() && text[at].isLowSurrogate())
            continue;
        ends.push_back(at);
    }
    return ends;
}

} // namespace

QString NameText::firstCharacters(const QString& text, qsizetype count)
{
    if (text.size() <= count)
        return text; // fewer code units than characters asked for
    if (count <= 0)
        return {};
    const std::vector<qsizetype> ends = characterEnds(text);
    if (static_cast<std::size_t>(count) >= ends.size())
        return text;
    return text.left(ends[static_cast<std::size_t>(count) - 1]);
}

qsizetype NameText::utf8Size(QStringView text)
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

QString NameText::fitUtf8(const QString& text, qsizetype maxBytes)
{
    if (utf8Size(text) <= maxBytes)
        return text;
    const std::vector<qsizetype> ends = characterEnds(text);
    qsizetype keep = 0;
    qsizetype used = 0;
    for (const qsizetype end : ends) {
        used += utf8Size(QStringView(text).mid(keep, end - keep));
        if (used > maxBytes)
            break;
        keep = end;
    }
    if (keep > 0 || ends.empty())
        return text.left(keep);

    // The first character alone is too long (a letter under hundreds of
    // accents): it keeps its base and as many of its marks as fit, so that a
    // cut name is never empty. Scalar by scalar, a pair is never split.
    const QStringView first = QStringView(text).left(ends.front());
    used = 0;
    for (qsizetype at = 0; at < first.size();) {
        const bool pair = first[at].isHighSurrogate() && at + 1 < first.size() && first[at + 1].isLowSurrogate();
        const qsizetype length = pair ? 2 : 1;
        used += utf8Size(first.mid(at, length));
        if (used > maxBytes)
            break;
        at += length;
        keep = at;
    }
    return text.left(keep);
}

} // namespace tapegrove

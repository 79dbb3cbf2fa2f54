#include "render/audio_exporter.h"

#include <QTextBoundaryFinder>

namespace tapegrove {

namespace {

bool keeps(char32_t scalar)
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
            return scalar == U' ' || scalar == U'-' || scalar == U'_' || scalar == U',' || scalar == U'('
                   || scalar == U')';
    }
}

} // namespace

QString AudioExporter::safeName(const QString& text)
{
    QString cleaned;
    cleaned.reserve(text.size());
    // Unpaired surrogates come out as U+FFFD, which is not kept either.
    for (const char32_t scalar : text.toUcs4()) {
        if (keeps(scalar))
            cleaned.append(QStringView(QChar::fromUcs4(scalar)));
        else
            cleaned.append(QLatin1Char('_'));
    }
    if (cleaned.isEmpty())
        return QStringLiteral("Projeto");

    // At most 80 user-perceived characters, never a cut inside one.
    QTextBoundaryFinder graphemes(QTextBoundaryFinder::Grapheme, cleaned);
    int count = 0;
    for (qsizetype at = graphemes.toNextBoundary(); at > 0; at = graphemes.toNextBoundary()) {
        if (++count == 80)
            return cleaned.left(at);
    }
    return cleaned;
}

} // namespace tapegrove

#include "render/audio_exporter.h"

#include "base/name_text.h"
#include "render/safe_title.h"

namespace tapegrove {

namespace {

bool keeps(char32_t scalar)
{
    return NameText::isAlphanumeric(scalar) || scalar == U' ' || scalar == U'-' || scalar == U'_' || scalar == U','
           || scalar == U'(' || scalar == U')';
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
    return NameText::firstCharacters(cleaned, 80);
}

QString AudioExporter::safeTitle(const QString& title)
{
    return safeName(QString(title).replace(QLatin1Char('/'), QLatin1Char('-')));
}

} // namespace tapegrove

#include "ui/qt_translations.h"

#include <QCoreApplication>
#include <QLibraryInfo>
#include <QLocale>
#include <QTranslator>

#include <optional>

namespace tapegrove {

QTranslator* installQtTranslations(QObject* owner)
{
    auto* translator = new QTranslator(owner);
    if (!translator->load(QStringLiteral("qtbase_pt_BR"), QLibraryInfo::path(QLibraryInfo::TranslationsPath))
        || !QCoreApplication::installTranslator(translator)) {
        delete translator;
        return nullptr;
    }
    return translator;
}

namespace {

std::optional<QLocale>& usersOwnLocale()
{
    static std::optional<QLocale> locale;
    return locale;
}

} // namespace

void usePortugueseLocale()
{
    if (!usersOwnLocale())
        usersOwnLocale() = QLocale();
    QLocale::setDefault(QLocale(QLocale::Portuguese, QLocale::Brazil));
}

QLocale userLocale()
{
    return usersOwnLocale().value_or(QLocale());
}

} // namespace tapegrove

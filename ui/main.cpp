#include "ui/qt_translations.h"
#include "ui/symbol_icons.h"
#include "ui/tapegrove_app.h"

#include <QApplication>

int main(int argc, char** argv)
{
    QApplication application(argc, argv);
    tapegrove::installQtTranslations(&application);
    tapegrove::usePortugueseLocale();
    QApplication::setOrganizationName(QStringLiteral("Tapegrove"));
    QApplication::setApplicationName(QStringLiteral("Tapegrove"));
    QApplication::setApplicationVersion(QStringLiteral(TAPEGROVE_VERSION));
    QApplication::setDesktopFileName(QStringLiteral("tapegrove"));
    QApplication::setWindowIcon(tapegrove::applicationIcon());

    tapegrove::TapegroveApp app(tapegrove::desktopServices());
    app.window().show();
    return QApplication::exec();
}

#include "ui/symbol_icons.h"

#include <QPainter>
#include <QToolButton>

#include <map>

namespace tapegrove {

QIcon symbolIcon(const QString& symbol)
{
    // Names from the freedesktop icon naming scheme, which desktop themes provide.
    static const std::map<QString, QString> themeNames{
        {QStringLiteral("play.fill"), QStringLiteral("media-playback-start")},
        {QStringLiteral("pause.fill"), QStringLiteral("media-playback-pause")},
        {QStringLiteral("stop.fill"), QStringLiteral("media-playback-stop")},
        {QStringLiteral("folder"), QStringLiteral("folder")},
        {QStringLiteral("plus.rectangle.on.folder"), QStringLiteral("document-open")},
        {QStringLiteral("opticaldiscdrive"), QStringLiteral("drive-optical")},
        {QStringLiteral("opticaldisc"), QStringLiteral("media-optical")},
        {QStringLiteral("clock.arrow.circlepath"), QStringLiteral("document-open-recent")},
        {QStringLiteral("plus"), QStringLiteral("list-add")},
        {QStringLiteral("minus"), QStringLiteral("list-remove")},
        {QStringLiteral("pencil"), QStringLiteral("document-edit")},
    };
    const QIcon fallback(QStringLiteral(":/icons/") + symbol + QStringLiteral(".svg"));
    const auto theme = themeNames.find(symbol);
    if (theme == themeNames.end())
        return fallback;
    return QIcon::fromTheme(theme->second, fallback);
}

QPixmap tintedSymbol(const QString& symbol, QSize size, double devicePixelRatio, const QColor& colour)
{
    QPixmap tinted = symbolIcon(symbol).pixmap(size, devicePixelRatio);
    QPainter painter(&tinted);
    painter.setCompositionMode(QPainter::CompositionMode_SourceIn);
    painter.fillRect(tinted.rect(), colour);
    return tinted;
}

QIcon applicationIcon()
{
    return QIcon(QStringLiteral(":/icons/tapegrove.svg"));
}

QToolButton* symbolButton(const QString& symbol, QWidget* parent)
{
    auto* button = new QToolButton(parent);
    button->setIcon(symbolIcon(symbol));
    button->setIconSize(QSize(16, 16));
    button->setAutoRaise(true);
    return button;
}

} // namespace tapegrove

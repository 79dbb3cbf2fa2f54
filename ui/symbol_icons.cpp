#include "ui/symbol_icons.h"

#include "ui/warning_mark.h"

#include <QApplication>
#include <QIconEngine>
#include <QPaintDevice>
#include <QPainter>
#include <QStyle>
#include <QStyleOption>
#include <QToolButton>

#include <map>

namespace tapegrove {

namespace {

// The warning mark drawn for the pixel grid it lands on, at every size.
class WarningMarkEngine : public QIconEngine {
public:
    // The warning orange the symbol has always been drawn in.
    static QColor orange() { return QColor(0xff, 0x95, 0x00); }

    QIconEngine* clone() const override { return new WarningMarkEngine; }
    QString key() const override { return QStringLiteral("tapegrove.warningmark"); }

    // QIcon asks for the device pixels it needs and sets the ratio itself.
    QPixmap pixmap(const QSize& size, QIcon::Mode mode, QIcon::State) override
    {
        return inMode(WarningMark::pixmap(size, 1.0, orange()), mode);
    }

    void paint(QPainter* painter, const QRect& rect, QIcon::Mode mode, QIcon::State) override
    {
        const double ratio = painter->device() ? painter->device()->devicePixelRatioF() : 1.0;
        painter->drawPixmap(rect.topLeft(), inMode(WarningMark::pixmap(rect.size(), ratio, orange()), mode));
    }

private:
    // A disabled or selected mark looks as the style makes any icon look so.
    static QPixmap inMode(const QPixmap& normal, QIcon::Mode mode)
    {
        if (mode == QIcon::Normal)
            return normal;
        QStyleOption option;
        option.palette = QGuiApplication::palette();
        return QApplication::style()->generatedIconPixmap(mode, normal, &option);
    }
};

} // namespace

QIcon symbolIcon(const QString& symbol)
{
    if (symbol == QLatin1String("exclamationmark.triangle.fill"))
        return QIcon(new WarningMarkEngine);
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

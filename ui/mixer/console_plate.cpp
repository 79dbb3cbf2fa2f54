/*
 * Builds the console's fonts from the system's general or fixed-width face, and paints
 * ConsolePlate legends. Each setter compares the new value with the stored one and calls update()
 * only when it differs. paintEvent draws the background, then the bottom bar, then the text
 * centred above the bar.
 */
#include "ui/mixer/console_plate.h"

#include <QFontDatabase>
#include <QFontMetrics>
#include <QPainter>

namespace tapegrove {

QFont consoleFont(int pixels, QFont::Weight weight, bool mono)
{
    QFont font = mono ? QFontDatabase::systemFont(QFontDatabase::FixedFont)
                      : QFontDatabase::systemFont(QFontDatabase::GeneralFont);
    font.setPixelSize(pixels);
    font.setWeight(weight);
    return font;
}

ConsolePlate::ConsolePlate(const QFont& font, const QColor& ink, int height, QWidget* parent)
    : QWidget(parent), m_ink(ink)
{
    setFont(font);
    if (height > 0)
        setFixedHeight(height);
    // An Ignored width lets the strip squeeze the plate below its text width, and paintEvent then
    // elides the text; a positive height pins the plate, while 0 lets the font decide.
    setSizePolicy(QSizePolicy::Ignored, height > 0 ? QSizePolicy::Fixed : QSizePolicy::Preferred);
}

void ConsolePlate::setText(const QString& text)
{
    if (text == m_text)
        return;
    m_text = text;
    update();
}

void ConsolePlate::setInk(const QColor& ink)
{
    if (ink == m_ink)
        return;
    m_ink = ink;
    update();
}

void ConsolePlate::setBackground(std::optional<QColor> background)
{
    if (background == m_background)
        return;
    m_background = background;
    update();
}

void ConsolePlate::setBar(std::optional<QColor> colour, int thickness)
{
    if (colour == m_bar && thickness == m_barThickness)
        return;
    m_bar = colour;
    m_barThickness = thickness;
    update();
}

QSize ConsolePlate::sizeHint() const
{
    const QFontMetrics metrics(font());
    // The set height is reported only while the plate is fixed (minimum equals maximum); otherwise
    // the font's line height is used.
    return {metrics.horizontalAdvance(m_text),
            height() > 0 && maximumHeight() == minimumHeight() ? height() : metrics.height()};
}

QSize ConsolePlate::minimumSizeHint() const
{
    // A width of 0 lets layouts narrow the plate freely.
    return {0, sizeHint().height()};
}

void ConsolePlate::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    if (m_background)
        painter.fillRect(rect(), *m_background);
    if (m_bar)
        painter.fillRect(QRect(0, height() - m_barThickness, width(), m_barThickness), *m_bar);
    painter.setPen(m_ink);
    // One point stays clear on each side, and the bar's band comes off the bottom; e.g. a 12-high
    // plate with a 3-point bar centres its text in the top 9.
    const QRect room = rect().adjusted(1, 0, -1, m_bar ? -m_barThickness : 0);
    const QString shown = QFontMetrics(font()).elidedText(m_text, Qt::ElideRight, room.width());
    painter.drawText(room, Qt::AlignCenter, shown);
}

} // namespace tapegrove

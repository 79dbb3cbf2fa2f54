/*
 * Draws a MUTE or SOLO key and keeps a narrowed copy of its font for the legend. The constructor
 * starts m_legend at the key's own font. Each resize recomputes it so the legend fits the plate at
 * the new width, and paintEvent only reads it.
 */
#include "ui/mixer/hardware_key.h"

#include "ui/mixer/channel_strip_rules.h"
#include "ui/mixer/console_palette.h"
#include "ui/mixer/console_plate.h"

#include <QFontMetricsF>
#include <QPainter>

namespace tapegrove {

HardwareKey::HardwareKey(const QString& title, const QColor& colour, QWidget* parent)
    : QAbstractButton(parent), m_colour(colour)
{
    setText(title);
    setFont(consoleFont(6, QFont::Bold, false));
    setFocusPolicy(Qt::TabFocus);
    setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Fixed);
    // Matches m_active's initial false, so the description reads Inativo before any setActive
    // call.
    setAccessibleDescription(ChannelStripRules::keyValue(false));
    m_legend = font();
}

void HardwareKey::setActive(bool active)
{
    if (active == m_active)
        return;
    m_active = active;
    setAccessibleDescription(ChannelStripRules::keyValue(active));
    update();
}

QSize HardwareKey::sizeHint() const
{
    return {20, 16};
}

void HardwareKey::resizeEvent(QResizeEvent* event)
{
    QAbstractButton::resizeEvent(event);
    QFont legend = font();
    const QString title = text();
    // legendRoom turns the key's width into the room inside the plate. legendStretch then probes
    // widths through the lambda and picks the stretch to use.
    legend.setStretch(ChannelStripRules::legendStretch(ChannelStripRules::legendRoom(width()), [&](int stretch) {
        QFont narrowed = legend;
        narrowed.setStretch(stretch);
        // The bounding box, not the advance: it holds every painted pixel.
        return QFontMetricsF(narrowed).boundingRect(title).width();
    }));
    m_legend = legend;
}

void HardwareKey::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    const double w = width();
    // Lamp, 2 points, then the 12-point plate, centred as one block.
    const double top = (height() - 16) / 2.0;
    painter.fillRect(QRectF(0, top, w, 2), m_active ? m_colour : QColor::fromRgbF(0, 0, 0, 0.5f));
    const QRectF plate(0, top + 4, w, 12);
    painter.fillRect(plate, m_active ? m_colour : QColor::fromRgbF(0.46f, 0.46f, 0.46f));
    painter.setPen(QPen(QColor::fromRgbF(1, 1, 1, 0.3f), 0.5));
    painter.drawRect(plate.adjusted(0.25, 0.25, -0.25, -0.25));
    painter.setPen(m_active ? QColor(Qt::black) : consolePrint());
    painter.setFont(m_legend);
    painter.drawText(plate, Qt::AlignCenter, text());
    if (hasFocus())
        painter.fillRect(QRectF(2, top + 15, w - 4, 1), QColor::fromRgbF(1, 1, 1, 0.6f));
    // A disabled key is covered by a 45% veil in the face colour rather than greyed text.
    if (!isEnabled())
        painter.fillRect(rect(), [] {
            QColor veil = consoleFace();
            veil.setAlphaF(0.45f);
            return veil;
        }());
}

} // namespace tapegrove

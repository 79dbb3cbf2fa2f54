#include "ui/pill.h"

#include <QFontMetricsF>
#include <QPainter>

#include <algorithm>
#include <cmath>

namespace tapegrove {

Pill::Pill(QWidget* parent) : ElidedLabel(parent), m_tint(palette().color(QPalette::PlaceholderText))
{
    QFont caption = font();
    caption.setPointSizeF(caption.pointSizeF() * 0.85);
    caption.setWeight(QFont::Medium);
    setFont(caption);
    setContentsMargins(7, 2, 7, 2);
    setSizePolicy(QSizePolicy::Maximum, QSizePolicy::Fixed);
    setTipWhenCut(true);
}

// Cut short, a capsule still keeps its first characters, so it says what it is.
QSize Pill::minimumSizeHint() const
{
    constexpr int kKept = 3;
    const QString whole = text();
    const QString shortest = whole.size() <= kKept ? whole : whole.left(kKept) + QChar(0x2026);
    // Measured to the fraction and rounded up: a rounded-down width would make
    // the ellipsis cut one more character.
    const QFontMetricsF metrics(font());
    const QMargins margins = contentsMargins();
    const int width =
        static_cast<int>(std::ceil(std::min(metrics.horizontalAdvance(shortest), metrics.horizontalAdvance(whole))));
    return {margins.left() + width + margins.right(), ElidedLabel::minimumSizeHint().height()};
}

void Pill::setTint(const QColor& tint, double opacity, bool colouredText)
{
    m_tint = tint;
    m_opacity = opacity;
    if (colouredText) {
        QPalette coloured = palette();
        coloured.setColor(QPalette::WindowText, tint);
        coloured.setColor(QPalette::ButtonText, tint);
        setPalette(coloured);
    }
    update();
}

void Pill::paintEvent(QPaintEvent* event)
{
    {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        QColor fill = m_tint;
        fill.setAlphaF(static_cast<float>(m_opacity));
        painter.setPen(Qt::NoPen);
        painter.setBrush(fill);
        const QRectF box = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
        painter.drawRoundedRect(box, box.height() / 2, box.height() / 2);
    }
    ElidedLabel::paintEvent(event);
}

} // namespace tapegrove

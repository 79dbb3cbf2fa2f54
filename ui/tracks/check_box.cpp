/*
 * Draws the export mark as a small button that paints itself in three states and reports its state
 * as accessible text. setMark stores the state and colour and repaints only when either changes,
 * while clicks are left to QAbstractButton.
 */
#include "ui/tracks/check_box.h"

#include "ui/ui_text.h"

#include <QPainter>
#include <QPainterPath>

namespace tapegrove {

CheckBox::CheckBox(QWidget* parent) : QAbstractButton(parent)
{
    setToolTip(uiText("Marcar para exportar"));
    // The fixed 16×16 size comes from the class's own sizeHint.
    setFixedSize(sizeHint());
    setCursor(Qt::PointingHandCursor);
    setFocusPolicy(Qt::NoFocus);
}

void CheckBox::setMark(CheckMark mark, const QColor& color)
{
    if (mark == m_mark && color == m_color)
        return;
    m_mark = mark;
    m_color = color;
    setAccessibleDescription(mark == CheckMark::On      ? QStringLiteral("on")
                             : mark == CheckMark::Mixed ? QStringLiteral("mixed")
                                                        : QStringLiteral("off"));
    update();
}

void CheckBox::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    // Insetting 2 points on each side leaves a 12×12 box inside the 16×16 widget. The Off outline
    // is inset a further 0.6 so the 1.2-wide pen stays inside that box.
    const QRectF box = QRectF(rect()).adjusted(2, 2, -2, -2);
    if (m_mark == CheckMark::Off) {
        painter.setPen(QPen(palette().color(QPalette::PlaceholderText), 1.2));
        painter.setBrush(Qt::NoBrush);
        painter.drawRoundedRect(box.adjusted(0.6, 0.6, -0.6, -0.6), 2.5, 2.5);
        return;
    }
    painter.setPen(Qt::NoPen);
    painter.setBrush(m_color);
    painter.drawRoundedRect(box, 2.5, 2.5);
    painter.setPen(QPen(Qt::white, 1.6, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    const QPointF c = box.center();
    if (m_mark == CheckMark::Mixed) {
        painter.drawLine(QPointF(c.x() - 3, c.y()), QPointF(c.x() + 3, c.y()));
        return;
    }
    QPainterPath tick;
    tick.moveTo(c.x() - 3.2, c.y() + 0.2);
    tick.lineTo(c.x() - 1, c.y() + 2.6);
    tick.lineTo(c.x() + 3.2, c.y() - 2.6);
    painter.setBrush(Qt::NoBrush);
    painter.drawPath(tick);
}

} // namespace tapegrove

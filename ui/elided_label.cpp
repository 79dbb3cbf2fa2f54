/*
 * Draws the text cut with a trailing ellipsis to the contents width. shownText() feeds both the
 * painting and the tooltip check, so the two always agree.
 */
#include "ui/elided_label.h"

#include <QEvent>
#include <QPainter>

namespace tapegrove {

QSize ElidedLabel::minimumSizeHint() const
{
    // A zero minimum width lets a layout squeeze the label freely, while the height stays the
    // plain label's own.
    return {0, QLabel::minimumSizeHint().height()};
}

QString ElidedLabel::shownText() const
{
    return fontMetrics().elidedText(text(), Qt::ElideRight, contentsRect().width());
}

bool ElidedLabel::event(QEvent* event)
{
    // Decided when asked, so the tooltip follows every change of text and width.
    if (event->type() == QEvent::ToolTip && m_tipWhenCut)
        setToolTip(shownText() == text() ? QString() : plainToolTip(text()));
    return PlainLabel::event(event);
}

void ElidedLabel::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setPen(palette().color(foregroundRole()));
    painter.drawText(contentsRect(), static_cast<int>(alignment() | Qt::TextSingleLine), shownText());
}

} // namespace tapegrove

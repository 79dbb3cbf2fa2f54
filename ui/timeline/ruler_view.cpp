#include "ui/timeline/ruler_view.h"

#include "playback/preview_player.h"
#include "ui/ui_text.h"

#include <QFontDatabase>
#include <QFontMetricsF>
#include <QMouseEvent>
#include <QPainter>

namespace tapegrove {

RulerView::RulerView(PreviewPlayer& player, SeekAction seek, QWidget* parent)
    : QWidget(parent)
    , m_player(player)
    , m_seek(std::move(seek))
    , m_labelFont(QFontDatabase::systemFont(QFontDatabase::FixedFont))
{
    setToolTip(uiText("Clique ou arraste para navegar na reprodução"));
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    m_labelFont.setPixelSize(9);
    retick();
}

void RulerView::setWindow(const TimelineWindow& window, double rate)
{
    if (window == m_window && rate == m_rate)
        return;
    m_window = window;
    m_rate = rate;
    retick();
}

void RulerView::resizeEvent(QResizeEvent*)
{
    retick();
}

void RulerView::retick()
{
    m_ticks = RulerTicks::ticks(m_window, m_rate, width());
    update();
}

void RulerView::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    QColor secondary = palette().color(QPalette::PlaceholderText);
    QColor mark = secondary;
    mark.setAlphaF(0.6f);
    painter.setFont(m_labelFont);
    const QFontMetricsF metrics(m_labelFont);
    // The label's vertical middle sits 8 points below the top.
    const double baseline = 8 + (metrics.ascent() - metrics.descent()) / 2;
    const double height = this->height();
    for (const RulerTick& tick : m_ticks) {
        painter.fillRect(QRectF(tick.x, height - 7, 1, 7), mark);
        painter.setPen(secondary);
        painter.drawText(QPointF(tick.x + 3, baseline), tick.label);
    }
}

void RulerView::mousePressEvent(QMouseEvent* event)
{
    if (event->button() == Qt::LeftButton)
        seekTo(event->position().x());
}

void RulerView::mouseMoveEvent(QMouseEvent* event)
{
    if (event->buttons() & Qt::LeftButton)
        seekTo(event->position().x());
}

void RulerView::seekTo(double x)
{
    if (!TimelineMath::rulerSeeks(static_cast<bool>(m_seek), m_player.projectPosition().has_value(),
                                  m_player.preparing()))
        return;
    const double seconds = TimelineMath::secondsAt(m_window, m_rate, x, width());
    if (m_seek)
        m_seek(seconds);
    else
        m_player.seekProject(seconds);
}

} // namespace tapegrove

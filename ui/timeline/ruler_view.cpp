/*
 * Paints the time ruler and turns left-button presses and drags into seeks. retick recomputes the
 * ticks and label positions whenever the window, rate, label room or size changes, and caches them
 * for paintEvent and labelBoxes. The ruler's own width excludes the label room on the right. Ticks
 * and seek positions use that narrower width, while labels may spill into the room.
 */
#include "ui/timeline/ruler_view.h"

#include "playback/preview_player.h"
#include "ui/ui_text.h"

#include <QFontDatabase>
#include <QFontMetricsF>
#include <QMouseEvent>
#include <QPainter>

#include <algorithm>

namespace tapegrove {

RulerView::RulerView(PreviewPlayer& player, SeekAction seek, QWidget* parent)
    : QWidget(parent)
    , m_player(player)
    , m_seek(std::move(seek))
    , m_labelFont(QFontDatabase::systemFont(QFontDatabase::FixedFont))
{
    setToolTip(uiText("Clique ou arraste para navegar na reprodução"));
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    // Set before retick, so the cached label positions are measured in the 9-pixel font.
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

void RulerView::setLabelRoom(int points)
{
    // Label positions depend on the room, so the ticks are worked out again.
    m_labelRoom = points;
    retick();
}

double RulerView::rulerWidth() const
{
    // Never negative: a widget narrower than its label room gives a zero-width ruler.
    return std::max(width() - m_labelRoom, 0);
}

std::vector<QRectF> RulerView::labelBoxes() const
{
    const QFontMetricsF metrics(m_labelFont);
    std::vector<QRectF> boxes;
    for (std::size_t i = 0; i < m_ticks.size(); ++i) {
        // The label's vertical middle sits 8 points below the top.
        boxes.emplace_back(m_labelLefts[i], 8 - metrics.height() / 2, metrics.horizontalAdvance(m_ticks[i].label),
                           metrics.height());
    }
    return boxes;
}

void RulerView::resizeEvent(QResizeEvent*)
{
    retick();
}

void RulerView::retick()
{
    const double ruler = rulerWidth();
    m_ticks = RulerTicks::ticks(m_window, m_rate, ruler);
    const QFontMetricsF metrics(m_labelFont);
    // Cleared so that m_labelLefts stays index-aligned with m_ticks.
    m_labelLefts.clear();
    for (const RulerTick& tick : m_ticks)
        m_labelLefts.push_back(
            RulerTicks::labelLeft(tick.x, metrics.horizontalAdvance(tick.label), ruler, m_labelRoom));
    update();
}

void RulerView::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    QColor secondary = palette().color(QPalette::PlaceholderText);
    QColor mark = secondary;
    // Tick marks are a fainter shade of the label colour.
    mark.setAlphaF(0.6f);
    painter.setFont(m_labelFont);
    const QFontMetricsF metrics(m_labelFont);
    // The label's vertical middle sits 8 points below the top.
    const double baseline = 8 + (metrics.ascent() - metrics.descent()) / 2;
    const double height = this->height();
    painter.setPen(secondary);
    for (std::size_t i = 0; i < m_ticks.size(); ++i) {
        // Each mark is 1 point wide and 7 tall and stands on the bottom edge.
        painter.fillRect(QRectF(m_ticks[i].x, height - 7, 1, 7), mark);
        painter.drawText(QPointF(m_labelLefts[i], baseline), m_ticks[i].label);
    }
}

void RulerView::mousePressEvent(QMouseEvent* event)
{
    if (event->button() == Qt::LeftButton)
        seekTo(event->position().x());
}

void RulerView::mouseMoveEvent(QMouseEvent* event)
{
    // buttons() is the set held during the move, so only drags with the left button seek.
    if (event->buttons() & Qt::LeftButton)
        seekTo(event->position().x());
}

void RulerView::seekTo(double x)
{
    // TimelineMath::rulerSeeks decides from three facts: whether a seek action exists, whether the
    // player has a song position and whether it is preparing. When it refuses, the click does
    // nothing.
    if (!TimelineMath::rulerSeeks(static_cast<bool>(m_seek), m_player.projectPosition().has_value(),
                                  m_player.preparing()))
        return;
    // x maps over rulerWidth rather than the widget width, so the label room is left out: window
    // 10–50 s over 400 points turns x 200 into 30 s.
    const double seconds = TimelineMath::secondsAt(m_window, m_rate, x, rulerWidth());
    // The caller's action takes the seek when there is one; otherwise the player's own song seek
    // does.
    if (m_seek)
        m_seek(seconds);
    else
        m_player.seekProject(seconds);
}

} // namespace tapegrove

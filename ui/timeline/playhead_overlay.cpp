/*
 * Draws the playhead as a red line over the parent widget. The constructor sizes the overlay to
 * the parent, filters the parent's events and connects the player's change signals to follow.
 * follow recomputes the line's x from the window, rate and lane geometry that setWindow and
 * setLane store, and repaints only the old and new strips. paintEvent draws from the cached
 * m_lineX.
 */
#include "ui/timeline/playhead_overlay.h"

#include "playback/preview_player.h"
#include "ui/timeline/timeline_colors.h"

#include <QEvent>
#include <QPainter>

#include <cmath>

namespace tapegrove {

PlayheadOverlay::PlayheadOverlay(PreviewPlayer& player, QWidget* parent) : QWidget(parent), m_player(player)
{
    // Clicks pass through to the widgets below, and no background is painted, so only the line
    // covers them.
    setAttribute(Qt::WA_TransparentForMouseEvents);
    setAttribute(Qt::WA_NoSystemBackground);
    setFocusPolicy(Qt::NoFocus);
    // The filter keeps the overlay fitted to the parent and on top of children added later.
    parent->installEventFilter(this);
    setGeometry(parent->rect());
    raise();
    // Any published change of the player may move the song playhead.
    for (const auto signal :
         {&PreviewPlayer::titleChanged, &PreviewPlayer::playingChanged, &PreviewPlayer::preparingChanged,
          &PreviewPlayer::positionChanged, &PreviewPlayer::durationChanged, &PreviewPlayer::originChanged,
          &PreviewPlayer::errorMessageChanged, &PreviewPlayer::mixerPositionChanged})
        connect(&player, signal, this, &PlayheadOverlay::follow);
    // Places the line for the player's current position before any signal arrives.
    follow();
}

void PlayheadOverlay::setWindow(const TimelineWindow& window, double rate)
{
    // Equal inputs leave the line where it is and trigger no repaint.
    if (window == m_window && rate == m_rate)
        return;
    m_window = window;
    m_rate = rate;
    follow();
}

void PlayheadOverlay::setLane(double offset, double width)
{
    if (offset == m_offset && width == m_width)
        return;
    m_offset = offset;
    m_width = width;
    follow();
}

bool PlayheadOverlay::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == parent()) {
        // A resize refits the overlay; a new child would stack above the overlay, so it raises
        // itself again.
        if (event->type() == QEvent::Resize)
            setGeometry(parentWidget()->rect());
        else if (event->type() == QEvent::ChildAdded)
            raise();
    }
    return QWidget::eventFilter(watched, event);
}

void PlayheadOverlay::follow()
{
    const std::optional<double> x =
        TimelineMath::playheadX(m_window, m_rate, m_player.projectPosition(), m_offset, m_width);
    // An unchanged position, including one that stays absent, repaints nothing.
    if (x == m_lineX)
        return;
    // Repaint where the line was and where it goes, not the whole timeline.
    if (m_lineX)
        update(lineRect(*m_lineX));
    m_lineX = x;
    if (m_lineX)
        update(lineRect(*m_lineX));
}

QRect PlayheadOverlay::lineRect(double x) const
{
    // Widened one point left and spare on the right to cover the edges of the 1.5-point line: for
    // x 100 the strip starts at 98 and is 5 points wide.
    const int left = static_cast<int>(std::floor(x - kLineWidth / 2)) - 1;
    return {left, 0, static_cast<int>(std::ceil(kLineWidth)) + 3, height()};
}

void PlayheadOverlay::paintEvent(QPaintEvent*)
{
    if (!m_lineX)
        return;
    QPainter painter(this);
    // The line is centred on m_lineX.
    painter.fillRect(QRectF(*m_lineX - kLineWidth / 2, 0, kLineWidth, height()), timelineRed());
}

} // namespace tapegrove

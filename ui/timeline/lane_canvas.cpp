/*
 * Paints one timeline lane from data handed in through setters, each of which stores the new value
 * and schedules a repaint only when it differs from what is held. paintEvent asks LaneDrawing to
 * fill the reused m_shapes vector with rectangles for the current lane size and window, then draws
 * them in layers: rounded event blocks, then wave columns limited to the dirty region, then damage
 * marks on top. In outline mode it draws only bars and stops there.
 */
#include "ui/timeline/lane_canvas.h"

#include "ui/timeline/lane_drawing.h"
#include "ui/timeline/timeline_colors.h"

#include <QPaintEvent>
#include <QPainter>

#include <algorithm>
#include <cmath>

namespace tapegrove {

LaneCanvas::LaneCanvas(QWidget* parent) : QWidget(parent)
{
    // Qt does not clear the widget before painting, so wherever nothing is drawn the parent's
    // background shows through, such as the white card in the tests.
    setAttribute(Qt::WA_NoSystemBackground);
}

void LaneCanvas::setTracks(std::vector<AudioTrack> tracks, bool outlineOnly, std::vector<AudioTrack> outlineTracks)
{
    if (tracks == m_tracks && outlineOnly == m_outlineOnly && outlineTracks == m_outlineTracks)
        return;
    m_tracks = std::move(tracks);
    m_outlineOnly = outlineOnly;
    m_outlineTracks = std::move(outlineTracks);
    update();
}

void LaneCanvas::setWaves(std::vector<TrackWave> waves)
{
    if (waves == m_waves)
        return;
    m_waves = std::move(waves);
    update();
}

void LaneCanvas::setDamage(std::vector<DamageRange> damage)
{
    if (damage == m_damage)
        return;
    m_damage = std::move(damage);
    update();
}

void LaneCanvas::setLook(const QColor& color, bool dimmed)
{
    if (color == m_color && dimmed == m_dimmed)
        return;
    m_color = color;
    m_dimmed = dimmed;
    update();
}

void LaneCanvas::setWindow(const TimelineWindow& window, std::int64_t samplesPerBin)
{
    // A zero or negative bin size is stored as 1, so 0 and 1 count as the same value in the
    // comparison below.
    samplesPerBin = std::max<std::int64_t>(samplesPerBin, 1);
    if (window == m_window && samplesPerBin == m_samplesPerBin)
        return;
    m_window = window;
    m_samplesPerBin = samplesPerBin;
    update();
}

void LaneCanvas::paintEvent(QPaintEvent* event)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    const LaneDrawing::Lane lane{m_window, static_cast<double>(width()), static_cast<double>(height())};
    const double alpha = LaneDrawing::alpha(m_dimmed);
    // m_shapes is emptied before each LaneDrawing call fills it, here and again before the waves
    // and the damage.
    m_shapes.clear();
    if (m_outlineOnly) {
        LaneDrawing::bars(lane, m_outlineTracks, m_shapes);
        painter.setBrush(withOpacity(m_color, LaneDrawing::barOpacity(m_dimmed)));
        for (const QRectF& bar : m_shapes)
            painter.drawRect(bar);
        // Outline mode ends here, so no waveform and no damage marks are drawn over the bars.
        return;
    }
    LaneDrawing::blocks(lane, m_tracks, m_shapes);
    painter.setBrush(withOpacity(m_color, 0.2 * alpha));
    painter.setPen(QPen(withOpacity(m_color, 0.55 * alpha), 0.6));
    for (const QRectF& block : m_shapes)
        painter.drawRoundedRect(block, 3, 3);
    painter.setPen(Qt::NoPen);

    // Only the columns that need repainting: the playhead passing over a
    // lane repaints a few points of it, not the whole waveform.
    m_shapes.clear();
    const QRect dirty = event->rect();
    // QRect::right() is left + width - 1, so one is added for an exclusive end: a dirty rect at x
    // 10 with width 5 gives right 14 and columns 10 to 15.
    LaneDrawing::waveColumns(lane, m_waves, m_samplesPerBin, dirty.left(), dirty.right() + 1, m_shapes);
    // One fill call for all the columns: as rectangles, not a path, which the
    // painter would turn into one polygon of a thousand parts.
    painter.setBrush(withOpacity(m_color, 0.95 * alpha));
    painter.drawRects(m_shapes.data(), static_cast<int>(m_shapes.size()));

    m_shapes.clear();
    LaneDrawing::damageMarks(lane, m_damage, m_shapes);
    // The damage colour does not use the dimming alpha, so dimmed lanes still show their damage at
    // full strength.
    const QColor lost = withOpacity(timelineRed(), 0.75);
    for (const QRectF& mark : m_shapes)
        painter.fillRect(mark, lost);
}

} // namespace tapegrove

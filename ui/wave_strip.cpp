#include "ui/wave_strip.h"

#include <QPainter>
#include <QPainterPath>

#include <algorithm>

namespace tapegrove {

WaveStrip::WaveStrip(QWidget* parent) : QWidget(parent)
{
    setFixedHeight(70);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
}

void WaveStrip::setContent(std::optional<TrackWave> wave, std::vector<DamageRange> damage, QColor colour,
                           std::int64_t first, std::int64_t last, std::int64_t samplesPerBin)
{
    if (wave == m_wave && damage == m_damage && colour == m_colour && first == m_first && last == m_last
        && samplesPerBin == m_samplesPerBin)
        return;
    m_wave = std::move(wave);
    m_damage = std::move(damage);
    m_colour = colour;
    m_first = first;
    m_last = std::max(last, first + 1);
    m_samplesPerBin = std::max<std::int64_t>(samplesPerBin, 1);
    update();
}

void WaveStrip::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    QColor card = palette().color(QPalette::PlaceholderText);
    card.setAlphaF(0.07f);
    painter.setPen(Qt::NoPen);
    painter.setBrush(card);
    painter.drawRoundedRect(QRectF(rect()), 8, 8);

    const double span = static_cast<double>(m_last - m_first);
    const double width = this->width();
    const auto x = [&](double sample) { return (sample - static_cast<double>(m_first)) / span * width; };
    QColor lost(220, 40, 40);
    lost.setAlphaF(0.35f);
    painter.setBrush(lost);
    for (const DamageRange& range : m_damage) {
        const double left = std::max(0.0, x(static_cast<double>(range.first)));
        const double right = std::min(width, x(static_cast<double>(range.second)));
        if (right > left)
            painter.drawRect(QRectF(left, 0, std::max(1.0, right - left), height()));
    }
    if (!m_wave || m_wave->bins.empty())
        return;
    const auto binSamples = static_cast<double>(m_samplesPerBin);
    const double middle = height() / 2.0;
    const double reach = middle - 4;
    painter.setPen(QPen(m_colour, 1));
    for (int column = 0; column < this->width(); ++column) {
        const double from = static_cast<double>(m_first) + column / width * span;
        const double to = static_cast<double>(m_first) + (column + 1) / width * span;
        // `first` numbers the wave's first bin on the song's timeline.
        const auto firstBin = static_cast<std::int64_t>(from / binSamples) - m_wave->first;
        const auto lastBin = static_cast<std::int64_t>(to / binSamples) - m_wave->first;
        int peak = -1;
        for (std::int64_t bin = std::max<std::int64_t>(firstBin, 0);
             bin <= lastBin && bin < static_cast<std::int64_t>(m_wave->bins.size()); ++bin)
            peak = std::max<int>(peak, m_wave->bins[static_cast<std::size_t>(bin)]);
        if (peak < 0)
            continue;
        const double half = std::max(0.5, peak / 255.0 * reach);
        painter.drawLine(QPointF(column + 0.5, middle - half), QPointF(column + 0.5, middle + half));
    }
}

} // namespace tapegrove

#pragma once

#include "archive/damage_ranges.h"
#include "playback/track_wave.h"

#include <QColor>
#include <QWidget>

#include <cstdint>
#include <optional>
#include <vector>

namespace tapegrove {

// The track inspector's waveform: the V-Track's overview peaks (bins of
// `samplesPerBin` samples) between the window's first and last sample, lost stretches in red, on a faint card.
class WaveStrip : public QWidget {
    Q_OBJECT

public:
    explicit WaveStrip(QWidget* parent = nullptr);

    void setContent(std::optional<TrackWave> wave, std::vector<DamageRange> damage, QColor colour, std::int64_t first,
                    std::int64_t last, std::int64_t samplesPerBin);

    QSize sizeHint() const override { return {200, 70}; }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    std::optional<TrackWave> m_wave;
    std::vector<DamageRange> m_damage;
    QColor m_colour;
    std::int64_t m_first = 0;
    std::int64_t m_last = 1;
    std::int64_t m_samplesPerBin = 1;
};

} // namespace tapegrove

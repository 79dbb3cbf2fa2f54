#pragma once

#include "archive/damage_ranges.h"
#include "archive/song_model.h"
#include "playback/track_wave.h"
#include "ui/timeline/timeline_window.h"

#include <QColor>
#include <QRectF>
#include <QWidget>

#include <cstdint>
#include <vector>

namespace tapegrove {

// The lane of one timeline row: a rounded block per event with the waveform
// overview over the blocks and red marks over damaged stretches; or, for an
// expanded group, only a thin bar per event. Everything it draws is handed
// in; each setter repaints only on a real change.
class LaneCanvas : public QWidget {
    Q_OBJECT

public:
    explicit LaneCanvas(QWidget* parent = nullptr);

    // Blocks of `tracks`; in outline mode only bars of `outlineTracks`.
    void setTracks(std::vector<AudioTrack> tracks, bool outlineOnly, std::vector<AudioTrack> outlineTracks);
    // Overviews on the song timeline in bins of `samplesPerBin` samples.
    void setWaves(std::vector<TrackWave> waves);
    void setDamage(std::vector<DamageRange> damage);
    void setLook(const QColor& color, bool dimmed);
    void setWindow(const TimelineWindow& window, std::int64_t samplesPerBin);

    const std::vector<AudioTrack>& tracks() const { return m_tracks; }
    const std::vector<TrackWave>& waves() const { return m_waves; }
    const std::vector<DamageRange>& damage() const { return m_damage; }
    const TimelineWindow& window() const { return m_window; }
    bool dimmed() const { return m_dimmed; }
    bool outlineOnly() const { return m_outlineOnly; }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    std::vector<AudioTrack> m_tracks;
    std::vector<AudioTrack> m_outlineTracks;
    std::vector<TrackWave> m_waves;
    std::vector<DamageRange> m_damage;
    QColor m_color;
    TimelineWindow m_window;
    std::int64_t m_samplesPerBin = 1;
    bool m_dimmed = false;
    bool m_outlineOnly = false;
    std::vector<QRectF> m_shapes; // reused by every paint
};

} // namespace tapegrove

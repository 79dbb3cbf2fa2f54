#pragma once

#include "ui/mixer/mixer_transport_rules.h"

#include <QWidget>

class QLabel;
class QSlider;
class QToolButton;

namespace tapegrove {

class MixerEngine;
class TapegroveModel;

// The mixer tab's transport row: back to the start, play or pause, stop, the
// mix position on a small LCD, the song's length and the timeline's zoom.
// Every button calls one operation of the model; the clock follows the
// mixer. The zoom belongs to the tab: the bar shows it and reports moves.
class MixerTransportBar : public QWidget {
    Q_OBJECT

public:
    explicit MixerTransportBar(TapegroveModel& model, QWidget* parent = nullptr);

    // The song's length in seconds.
    void setTotal(double seconds);
    void setZoom(double zoom);
    double zoom() const;

    QToolButton* rewindButton() const { return m_rewind; }
    QToolButton* playButton() const { return m_play; }
    QToolButton* stopButton() const { return m_stop; }
    QLabel* clock() const { return m_clock; }
    QLabel* length() const { return m_length; }
    QSlider* zoomSlider() const { return m_zoom; }

    void refresh();

signals:
    void zoomMoved(double zoom);

private:
    TapegroveModel& m_model;
    MixerEngine& m_engine;
    double m_total = 0;
    MixerTransportRules::TransportView m_view;
    QToolButton* m_rewind;
    QToolButton* m_play;
    QToolButton* m_stop;
    QLabel* m_clock;
    QLabel* m_length;
    QSlider* m_zoom;
};

} // namespace tapegrove

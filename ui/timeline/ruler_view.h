#pragma once

#include "ui/timeline/ruler_ticks.h"
#include "ui/timeline/timeline_window.h"

#include <QRectF>
#include <QWidget>

#include <functional>
#include <vector>

namespace tapegrove {

class PreviewPlayer;

// The time ruler over a timeline's lanes: second ticks labelled "m:ss" across
// the window, and a click or drag that moves the playback position. It does
// not follow the playhead; its caller hands it a new window when the view
// scrolls or zooms.
class RulerView : public QWidget {
    Q_OBJECT

public:
    // Song-timeline seconds to move to.
    using SeekAction = std::function<void(double)>;

    // Without a seek action the ruler moves the preview player's song
    // playhead itself (the mixer's while the mixer drives the transport).
    explicit RulerView(PreviewPlayer& player, SeekAction seek = {}, QWidget* parent = nullptr);

    // Repaints only when the window or the rate changed.
    void setWindow(const TimelineWindow& window, double rate);
    const TimelineWindow& window() const { return m_window; }
    double rate() const { return m_rate; }

    // Points the caller leaves free right of the ruler, into which its
    // labels may run: the widget is that much wider than the ruler.
    void setLabelRoom(int points);
    // The ruler's own width: the widget's less the label room.
    double rulerWidth() const;
    // Where each tick's label is drawn, in the widget's coordinates.
    std::vector<QRectF> labelBoxes() const;

    QSize sizeHint() const override { return {300, 22}; }

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;

private:
    void seekTo(double x);
    // Works the ticks out again for the window, the rate and the width.
    void retick();

    PreviewPlayer& m_player;
    SeekAction m_seek;
    TimelineWindow m_window;
    double m_rate = 44100;
    QFont m_labelFont;
    int m_labelRoom = 0;
    // Kept between paints: the playhead passing over the ruler repaints it often.
    std::vector<RulerTick> m_ticks;
    std::vector<double> m_labelLefts;
};

} // namespace tapegrove

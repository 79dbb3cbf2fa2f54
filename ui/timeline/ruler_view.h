#pragma once

#include "ui/timeline/ruler_ticks.h"
#include "ui/timeline/timeline_window.h"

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
    // Kept between paints: the playhead passing over the ruler repaints it often.
    std::vector<RulerTick> m_ticks;
};

} // namespace tapegrove

#pragma once

#include "ui/timeline/timeline_window.h"

#include <QWidget>

#include <optional>

namespace tapegrove {

class PreviewPlayer;

// The playhead: a thin red line at the preview player's song position, laid
// over a timeline. It covers its parent widget whole, stays above the
// parent's other children and lets every click through to them. Only it
// follows the player, so playback repaints the line and nothing below it.
class PlayheadOverlay : public QWidget {
    Q_OBJECT

public:
    explicit PlayheadOverlay(PreviewPlayer& player, QWidget* parent);

    // The window spread over `width` points from x = `offset` of the overlay.
    void setWindow(const TimelineWindow& window, double rate);
    void setLane(double offset, double width);

    // The centre of the line as drawn now; absent when none is drawn.
    const std::optional<double>& lineX() const { return m_lineX; }

    static constexpr double kLineWidth = 1.5;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void paintEvent(QPaintEvent* event) override;

private:
    void follow();
    QRect lineRect(double x) const;

    PreviewPlayer& m_player;
    TimelineWindow m_window;
    double m_rate = 44100;
    double m_offset = 0;
    double m_width = 0;
    std::optional<double> m_lineX;
};

} // namespace tapegrove

#pragma once

#include "ui/timeline/timeline_window.h"

#include <QWidget>

class QLabel;
class QScrollArea;
class QSlider;

namespace tapegrove {

class PlayheadOverlay;
class RulerView;
class TapegroveModel;
class TrackList;
class TracksToolbar;

// The timeline of the selected song: the tracks toolbar, a time ruler over
// the lanes, one row per group and per V-Track of an expanded group, a
// position slider while zoomed in, and the playhead over them all. The tab
// owns the zoom and the scroll; from them it works out the window that the
// ruler, the playhead and every lane share.
class TracksTab : public QWidget {
    Q_OBJECT

public:
    explicit TracksTab(TapegroveModel& model, QWidget* parent = nullptr);

    double zoomLevel() const { return m_zoomLevel; }
    double scroll() const { return m_scroll; }
    void setZoomLevel(double level);
    void setScroll(double fraction);

    // What the tab shows now.
    const TimelineWindow& window() const { return m_window; }
    double laneWidth() const { return m_laneWidth; }

    TracksToolbar& toolbar() const { return *m_toolbar; }
    RulerView& ruler() const { return *m_ruler; }
    PlayheadOverlay& playhead() const { return *m_playhead; }
    TrackList& list() const { return *m_list; }
    QScrollArea& scrollArea() const { return *m_scrollArea; }
    QLabel& sceneLabel() const { return *m_sceneLabel; }
    QWidget& positionRow() const { return *m_positionRow; }
    QSlider& positionSlider() const { return *m_position; }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void refresh();

    TapegroveModel& m_model;
    TracksToolbar* m_toolbar;
    QWidget* m_timeline;
    QWidget* m_rulerRow;
    QLabel* m_sceneLabel;
    RulerView* m_ruler;
    QScrollArea* m_scrollArea;
    TrackList* m_list;
    QWidget* m_positionRow;
    QLabel* m_positionLabel;
    QSlider* m_position;
    PlayheadOverlay* m_playhead;
    double m_zoomLevel = 0;
    double m_scroll = 0;
    TimelineWindow m_window;
    double m_laneWidth = 100;
    QString m_songID;
};

} // namespace tapegrove

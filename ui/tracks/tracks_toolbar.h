#pragma once

#include <QWidget>

class QCheckBox;
class QSlider;
class QToolButton;

namespace tapegrove {

class ElidedLabel;
class TapegroveModel;

// The strip above the tracks timeline: the counts, the tiny-track filter,
// the highlighted scene, opening and closing every group, marking, the
// automatic regrouping and the zoom. Every control writes the model but the
// zoom, which belongs to the tracks tab. Disabled as a whole while busy.
class TracksToolbar : public QWidget {
    Q_OBJECT

public:
    explicit TracksToolbar(TapegroveModel& model, QWidget* parent = nullptr);

    double zoomLevel() const { return m_zoomLevel; }
    // From the tab; emits nothing.
    void setZoomLevel(double level);

    ElidedLabel& counts() const { return *m_counts; }
    QCheckBox& hideTiny() const { return *m_hideTiny; }
    QToolButton& sceneMenu() const { return *m_scene; }
    QToolButton& expandAll() const { return *m_expandAll; }
    QToolButton& collapseAll() const { return *m_collapseAll; }
    QToolButton& markAll() const { return *m_markAll; }
    QToolButton& unmarkAll() const { return *m_unmarkAll; }
    QToolButton& regroup() const { return *m_regroup; }
    QSlider& zoom() const { return *m_zoom; }

signals:
    // The user moved the zoom slider.
    void zoomLevelChanged(double level);

private:
    void refresh();
    void fillScenes();

    TapegroveModel& m_model;
    ElidedLabel* m_counts;
    QCheckBox* m_hideTiny;
    QToolButton* m_scene;
    QToolButton* m_expandAll;
    QToolButton* m_collapseAll;
    QToolButton* m_markAll;
    QToolButton* m_unmarkAll;
    QToolButton* m_regroup;
    QSlider* m_zoom;
    double m_zoomLevel = 0;
};

} // namespace tapegrove

#pragma once

#include "archive/mix_scene.h"
#include "ui/scenes/scene_rules.h"

#include <QWidget>

#include <optional>
#include <vector>

class QLabel;
class QPushButton;

namespace tapegrove {

class AdaptiveGridLayout;
class TapegroveModel;

// The panel of the active scene: its V-Tracks, the V-Tracks it points to
// without audio, and its four actions. One panel follows the active scene;
// its chips are kept and relabelled.
class SceneDetail : public QWidget {
    Q_OBJECT

public:
    explicit SceneDetail(TapegroveModel& model, QWidget* parent = nullptr);

    void setScene(const MixScene& scene, const SceneRules::DetailLook& look);
    const SceneRules::DetailLook& look() const { return m_look; }
    QLabel* title() const { return m_title; }
    QLabel* missing() const { return m_missing; }
    QPushButton* listenButton() const { return m_listen; }
    QPushButton* showInTracksButton() const { return m_showInTracks; }
    QPushButton* markButton() const { return m_mark; }
    QPushButton* exportButton() const { return m_export; }
    // The chip widgets shown, in order.
    std::vector<QWidget*> chips() const;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    void exportScene();

    TapegroveModel& m_model;
    std::optional<MixScene> m_scene;
    SceneRules::DetailLook m_look;
    QLabel* m_title;
    QWidget* m_chipBox;
    AdaptiveGridLayout* m_chipGrid;
    std::vector<QWidget*> m_chips;
    QLabel* m_missing;
    QPushButton* m_listen;
    QPushButton* m_showInTracks;
    QPushButton* m_mark;
    QPushButton* m_export;
};

} // namespace tapegrove

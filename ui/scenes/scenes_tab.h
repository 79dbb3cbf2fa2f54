#pragma once

#include <QScrollArea>

#include <map>

class QLabel;

namespace tapegrove {

class AdaptiveGridLayout;
class SceneCard;
class SceneDetail;
class TapegroveModel;

// The "Cenas" page of the selected song: a card per stored scene and, below
// them, the panel of the active scene. Cards are kept by scene index and
// updated in place; the panel follows the active scene.
class ScenesTab : public QScrollArea {
    Q_OBJECT

public:
    explicit ScenesTab(TapegroveModel& model, QWidget* parent = nullptr);

    QLabel* notice() const { return m_notice; }
    // The cards in the order shown.
    std::vector<SceneCard*> cards() const;
    SceneCard* card(int sceneIndex) const;
    SceneDetail* detail() const { return m_detail; }

private:
    void refresh();
    void syncCards();

    TapegroveModel& m_model;
    QLabel* m_notice;
    QWidget* m_cardBox;
    AdaptiveGridLayout* m_cardGrid;
    std::map<int, SceneCard*> m_cards;
    SceneDetail* m_detail;
};

} // namespace tapegrove

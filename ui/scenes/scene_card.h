#pragma once

#include "ui/scenes/scene_rules.h"

#include <QAbstractButton>

namespace tapegrove {

// One scene of the song: its title and marks, the strip of its 16 tracks and
// the count of its V-Tracks with audio. The tab keeps one per scene index and
// hands it a new look on every change.
class SceneCard : public QAbstractButton {
    Q_OBJECT

public:
    explicit SceneCard(int sceneIndex, QWidget* parent = nullptr);

    int sceneIndex() const { return m_sceneIndex; }
    const SceneRules::CardLook& look() const { return m_look; }
    void setLook(const SceneRules::CardLook& look);

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    int m_sceneIndex;
    SceneRules::CardLook m_look;
};

} // namespace tapegrove

#pragma once

#include "ui/mixer/mixer_tab_rules.h"

#include <QAbstractButton>

namespace tapegrove {

// One of the scene bar's buttons: the scene's title after a star when it was
// the recorder's last used scene, on a tinted capsule outlined while the
// mixer's settings come from that scene.
class SceneButton : public QAbstractButton {
    Q_OBJECT

public:
    explicit SceneButton(QWidget* parent = nullptr);

    const MixerTabRules::SceneFace& face() const { return m_face; }
    // Repaints and resizes only on a change.
    void setFace(const MixerTabRules::SceneFace& face);

    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    MixerTabRules::SceneFace m_face;
};

} // namespace tapegrove

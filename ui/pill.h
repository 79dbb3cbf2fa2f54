#pragma once

#include "ui/elided_label.h"

#include <QColor>

namespace tapegrove {

// A small capsule label; the tint fills it faintly, the text keeps its colour.
// Short of room it cuts its text with an ellipsis, and then its tooltip is the
// whole text.
class Pill : public ElidedLabel {
    Q_OBJECT

public:
    explicit Pill(QWidget* parent = nullptr);

    void setTint(const QColor& tint, double opacity = 0.13, bool colouredText = false);

    QSize minimumSizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QColor m_tint;
    double m_opacity = 0.13;
};

} // namespace tapegrove

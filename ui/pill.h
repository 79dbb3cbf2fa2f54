#pragma once

#include "ui/plain_text.h"

#include <QColor>

namespace tapegrove {

// A small capsule label; the tint fills it faintly, the text keeps its colour.
class Pill : public PlainLabel {
    Q_OBJECT

public:
    explicit Pill(QWidget* parent = nullptr);

    void setTint(const QColor& tint, double opacity = 0.13, bool colouredText = false);

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QColor m_tint;
    double m_opacity = 0.13;
};

} // namespace tapegrove

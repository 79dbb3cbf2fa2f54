#pragma once

#include <QLabel>

namespace tapegrove {

// A one-line label that cuts a text too long for its width with an ellipsis
// instead of growing the window; the whole text stays in text().
class ElidedLabel : public QLabel {
    Q_OBJECT

public:
    using QLabel::QLabel;

    QSize minimumSizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;
};

} // namespace tapegrove

#pragma once

#include "ui/plain_text.h"

namespace tapegrove {

// A one-line label that cuts a text too long for its width with an ellipsis
// instead of growing the window; the whole text stays in text().
class ElidedLabel : public PlainLabel {
    Q_OBJECT

public:
    using PlainLabel::PlainLabel;

    QSize minimumSizeHint() const override;
    // The text as it is drawn at the label's present width.
    QString shownText() const;

protected:
    void paintEvent(QPaintEvent* event) override;
};

} // namespace tapegrove

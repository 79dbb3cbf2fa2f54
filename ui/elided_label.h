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
    // While the text is cut, its tooltip is the whole text; for labels that
    // have no tooltip of their own.
    void setTipWhenCut(bool on) { m_tipWhenCut = on; }

protected:
    bool event(QEvent* event) override;
    void paintEvent(QPaintEvent* event) override;

private:
    bool m_tipWhenCut = false;
};

} // namespace tapegrove

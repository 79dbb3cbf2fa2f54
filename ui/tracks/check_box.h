#pragma once

#include "ui/tracks/lane_row_rules.h"

#include <QAbstractButton>
#include <QColor>

namespace tapegrove {

// The export mark of a lane row: a filled square with a tick when marked, a
// dash when partly marked, an empty square otherwise. Clicking emits
// clicked(); the row decides what that changes.
class CheckBox : public QAbstractButton {
    Q_OBJECT

public:
    explicit CheckBox(QWidget* parent = nullptr);

    void setMark(CheckMark mark, const QColor& color);
    CheckMark mark() const { return m_mark; }
    const QColor& color() const { return m_color; }

    QSize sizeHint() const override { return {16, 16}; }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    CheckMark m_mark = CheckMark::Off;
    QColor m_color;
};

} // namespace tapegrove

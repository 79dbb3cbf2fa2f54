#pragma once

#include <QStyledItemDelegate>

namespace tapegrove {

// Draws one song row: the name with the orange damage mark, the mode, rate
// and V-Track count, and where the song came from.
class SongRowDelegate : public QStyledItemDelegate {
    Q_OBJECT

public:
    using QStyledItemDelegate::QStyledItemDelegate;

    void paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override;
    QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override;
};

} // namespace tapegrove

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
    // The whole texts of the row's lines that are cut at the option's width,
    // one a line; the row's tooltip when there are any.
    QString cutTexts(const QStyleOptionViewItem& option, const QModelIndex& index) const;
    bool helpEvent(QHelpEvent* event, QAbstractItemView* view, const QStyleOptionViewItem& option,
                   const QModelIndex& index) override;
};

} // namespace tapegrove

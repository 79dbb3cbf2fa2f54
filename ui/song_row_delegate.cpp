#include "ui/song_row_delegate.h"

#include "ui/song_list_model.h"
#include "ui/symbol_icons.h"

#include <QApplication>
#include <QPainter>

namespace tapegrove {

namespace {

constexpr int kPadding = 2;
constexpr int kSpacing = 2;
constexpr int kSide = 8;

QFont headline(const QFont& base)
{
    QFont font = base;
    font.setWeight(QFont::DemiBold);
    return font;
}

QFont scaled(const QFont& base, double factor)
{
    QFont font = base;
    font.setPointSizeF(base.pointSizeF() * factor);
    return font;
}

} // namespace

void SongRowDelegate::paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const
{
    QStyleOptionViewItem background = option;
    initStyleOption(&background, index);
    background.text.clear();
    const QWidget* widget = option.widget;
    QStyle* style = widget ? widget->style() : QApplication::style();
    style->drawControl(QStyle::CE_ItemViewItem, &background, painter, widget);

    const bool selected = option.state & QStyle::State_Selected;
    const QPalette& palette = option.palette;
    const QColor ink = palette.color(selected ? QPalette::HighlightedText : QPalette::Text);
    QColor secondary = ink;
    secondary.setAlphaF(0.65f);
    QColor tertiary = ink;
    tertiary.setAlphaF(0.45f);

    painter->save();
    QRect line = option.rect.adjusted(kSide, kPadding, -kSide, -kPadding);
    const QFont nameFont = headline(option.font);
    const QFont captionFont = scaled(option.font, 0.85);
    const QFont caption2Font = scaled(option.font, 0.78);

    const QFontMetrics nameMetrics(nameFont);
    int nameWidth = line.width();
    const bool damaged = index.data(SongListModel::DamagedRole).toBool();
    const int mark = QFontMetrics(captionFont).height();
    if (damaged)
        nameWidth -= mark + 4;
    const QString name = nameMetrics.elidedText(index.data(Qt::DisplayRole).toString(), Qt::ElideRight, nameWidth);
    painter->setFont(nameFont);
    painter->setPen(ink);
    const QRect nameRect(line.left(), line.top(), nameWidth, nameMetrics.height());
    painter->drawText(nameRect, Qt::AlignLeft | Qt::AlignVCenter, name);
    if (damaged) {
        const int x = line.left() + nameMetrics.horizontalAdvance(name) + 4;
        const QRect markRect(x, nameRect.center().y() - mark / 2, mark, mark);
        symbolIcon(QStringLiteral("exclamationmark.triangle.fill")).paint(painter, markRect);
    }
    int y = nameRect.bottom() + 1 + kSpacing;

    painter->setFont(captionFont);
    painter->setPen(secondary);
    const QFontMetrics captionMetrics(captionFont);
    painter->drawText(
        QRect(line.left(), y, line.width(), captionMetrics.height()), Qt::AlignLeft | Qt::AlignVCenter,
        captionMetrics.elidedText(index.data(SongListModel::DetailRole).toString(), Qt::ElideRight, line.width()));
    y += captionMetrics.height() + kSpacing;

    painter->setFont(caption2Font);
    painter->setPen(tertiary);
    const QFontMetrics caption2Metrics(caption2Font);
    painter->drawText(
        QRect(line.left(), y, line.width(), caption2Metrics.height()), Qt::AlignLeft | Qt::AlignVCenter,
        caption2Metrics.elidedText(index.data(SongListModel::OriginRole).toString(), Qt::ElideRight, line.width()));
    painter->restore();
}

QSize SongRowDelegate::sizeHint(const QStyleOptionViewItem& option, const QModelIndex&) const
{
    const int height = QFontMetrics(headline(option.font)).height() + QFontMetrics(scaled(option.font, 0.85)).height()
                       + QFontMetrics(scaled(option.font, 0.78)).height() + 2 * kSpacing + 2 * kPadding + 6;
    return {160, height};
}

} // namespace tapegrove

#include "ui/song_row_delegate.h"

#include "ui/plain_text.h"
#include "ui/song_list_model.h"
#include "ui/symbol_icons.h"

#include <QAbstractItemView>
#include <QApplication>
#include <QHelpEvent>
#include <QPainter>
#include <QToolTip>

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

// The three lines' fonts and widths, as paint draws them.
struct RowLines {
    explicit RowLines(const QStyleOptionViewItem& option, const QModelIndex& index)
        : line(option.rect.adjusted(kSide, kPadding, -kSide, -kPadding))
        , nameFont(headline(option.font))
        , captionFont(scaled(option.font, 0.85))
        , caption2Font(scaled(option.font, 0.78))
        , damaged(index.data(SongListModel::DamagedRole).toBool())
        , mark(QFontMetrics(captionFont).height())
        , nameWidth(line.width() - (damaged ? mark + 4 : 0))
    {}

    QRect line;
    QFont nameFont;
    QFont captionFont;
    QFont caption2Font;
    bool damaged;
    int mark;
    int nameWidth;
};

} // namespace

QString SongRowDelegate::cutTexts(const QStyleOptionViewItem& option, const QModelIndex& index) const
{
    const RowLines lines(option, index);
    QStringList cut;
    const auto addIfCut = [&](const QFont& font, int role, int width) {
        const QString text = index.data(role).toString();
        if (QFontMetrics(font).elidedText(text, Qt::ElideRight, width) != text)
            cut.append(text);
    };
    addIfCut(lines.nameFont, Qt::DisplayRole, lines.nameWidth);
    addIfCut(lines.captionFont, SongListModel::DetailRole, lines.line.width());
    addIfCut(lines.caption2Font, SongListModel::OriginRole, lines.line.width());
    return cut.join(QLatin1Char('\n'));
}

bool SongRowDelegate::helpEvent(QHelpEvent* event, QAbstractItemView* view, const QStyleOptionViewItem& option,
                                const QModelIndex& index)
{
    if (event->type() != QEvent::ToolTip || !index.isValid())
        return QStyledItemDelegate::helpEvent(event, view, option, index);
    const QString cut = cutTexts(option, index);
    if (cut.isEmpty()) {
        QToolTip::hideText();
        return true;
    }
    QToolTip::showText(event->globalPos(), plainToolTip(cut), view, option.rect);
    return true;
}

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
    const RowLines lines(option, index);
    const QRect& line = lines.line;
    const QFont& nameFont = lines.nameFont;
    const QFont& captionFont = lines.captionFont;
    const QFont& caption2Font = lines.caption2Font;
    const bool damaged = lines.damaged;
    const int mark = lines.mark;
    const int nameWidth = lines.nameWidth;
    const QFontMetrics nameMetrics(nameFont);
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

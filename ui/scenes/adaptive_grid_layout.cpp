/*
 * Lays items out in a grid whose column count follows the available width. The AdaptiveGrid
 * functions do the arithmetic. columns picks how many columns of at least the minimum width fit,
 * and place fills rows left to right, giving each row the height of its tallest item. height reads
 * the bottom edge. AdaptiveGridLayout turns its non-empty items into sizes and calls place both
 * for heightForWidth and for setGeometry, so measuring and placing agree.
 */
#include "ui/scenes/adaptive_grid_layout.h"

#include <QWidget>

#include <algorithm>
#include <cmath>

namespace tapegrove {

namespace AdaptiveGrid {

Columns columns(int width, int minimum, int spacing)
{
    // For width 760, minimum 200 and spacing 12: (760+12)/212 gives 3 columns of (760-24)/3 ≈
    // 245.3 pixels. A narrow width still gets one column, and the inner max keeps the divisor
    // above zero.
    const int count = std::max(1, (width + spacing) / std::max(1, minimum + spacing));
    const double columnWidth = std::max(0.0, double(width - (count - 1) * spacing) / count);
    return {count, columnWidth};
}

std::vector<QRect> place(int width, int minimum, int spacing, const std::vector<QSize>& sizes, CellAlignment alignment)
{
    const Columns grid = columns(width, minimum, spacing);
    std::vector<QRect> cells;
    cells.reserve(sizes.size());
    int top = 0;
    for (std::size_t rowStart = 0; rowStart < sizes.size(); rowStart += static_cast<std::size_t>(grid.count)) {
        const std::size_t rowEnd = std::min(sizes.size(), rowStart + static_cast<std::size_t>(grid.count));
        int rowHeight = 0;
        for (std::size_t i = rowStart; i < rowEnd; ++i)
            rowHeight = std::max(rowHeight, sizes[i].height());
        for (std::size_t i = rowStart; i < rowEnd; ++i) {
            const int column = static_cast<int>(i - rowStart);
            // Both edges are rounded from the exact position. With 245.3-wide columns and spacing
            // 12, column 1 spans 257 to 503 (246 wide), and the last column ends exactly at 760.
            const int left = static_cast<int>(std::lround(column * (grid.width + spacing)));
            const int right = static_cast<int>(std::lround(column * (grid.width + spacing) + grid.width));
            const int columnWidth = right - left;
            // A negative width marks an item that fills its column; other items are capped at the
            // column width.
            const int itemWidth = sizes[i].width() < 0 ? columnWidth : std::min(sizes[i].width(), columnWidth);
            const int x = alignment == CellAlignment::Centre ? left + (columnWidth - itemWidth) / 2 : left;
            // An item shorter than its row is centred vertically in it.
            const int y = top + (rowHeight - sizes[i].height()) / 2;
            cells.emplace_back(x, y, itemWidth, sizes[i].height());
        }
        top += rowHeight + spacing;
    }
    return cells;
}

// An empty list gives 0.
int height(const std::vector<QRect>& cells)
{
    int bottom = 0;
    for (const QRect& cell : cells)
        bottom = std::max(bottom, cell.y() + cell.height());
    return bottom;
}

} // namespace AdaptiveGrid

AdaptiveGridLayout::AdaptiveGridLayout(int minimum, int spacing, AdaptiveGrid::CellAlignment alignment, QWidget* parent)
    : QLayout(parent), m_minimum(minimum), m_spacing(spacing), m_alignment(alignment)
{
    setContentsMargins(0, 0, 0, 0);
}

// The layout owns its items; takeAt hands one back without deleting it.
AdaptiveGridLayout::~AdaptiveGridLayout()
{
    for (QLayoutItem* item : m_items)
        delete item;
}

void AdaptiveGridLayout::addItem(QLayoutItem* item)
{
    m_items.push_back(item);
}

int AdaptiveGridLayout::count() const
{
    return static_cast<int>(m_items.size());
}

QLayoutItem* AdaptiveGridLayout::itemAt(int index) const
{
    return index >= 0 && index < count() ? m_items[static_cast<std::size_t>(index)] : nullptr;
}

QLayoutItem* AdaptiveGridLayout::takeAt(int index)
{
    if (index < 0 || index >= count())
        return nullptr;
    QLayoutItem* item = m_items[static_cast<std::size_t>(index)];
    m_items.erase(m_items.begin() + index);
    return item;
}

std::vector<QRect> AdaptiveGridLayout::cells(int width) const
{
    const AdaptiveGrid::Columns grid = AdaptiveGrid::columns(width, m_minimum, m_spacing);
    std::vector<QSize> sizes;
    for (QLayoutItem* item : m_items) {
        if (item->isEmpty())
            continue;
        // Horizontally expanding items fill the column. The others keep their hint width, and
        // their height is asked for the width they will actually get.
        const bool fills = item->expandingDirections() & Qt::Horizontal;
        const int itemWidth = fills ? static_cast<int>(grid.width) : item->sizeHint().width();
        const int itemHeight = item->hasHeightForWidth() ? item->heightForWidth(std::min(itemWidth, int(grid.width)))
                                                         : item->sizeHint().height();
        sizes.emplace_back(fills ? -1 : itemWidth, itemHeight);
    }
    return AdaptiveGrid::place(width, m_minimum, m_spacing, sizes, m_alignment);
}

QSize AdaptiveGridLayout::sizeHint() const
{
    return minimumSize();
}

QSize AdaptiveGridLayout::minimumSize() const
{
    // The height follows the width (heightForWidth); at least one row shows.
    int tallest = 0;
    for (QLayoutItem* item : m_items) {
        if (!item->isEmpty())
            tallest = std::max(tallest, item->minimumSize().height());
    }
    // Wide enough for one column of the minimum width, and as tall as the tallest item's minimum
    // height.
    return QSize(m_minimum, tallest);
}

int AdaptiveGridLayout::heightForWidth(int width) const
{
    return AdaptiveGrid::height(cells(width));
}

void AdaptiveGridLayout::setGeometry(const QRect& rect)
{
    QLayout::setGeometry(rect);
    const std::vector<QRect> placed = cells(rect.width());
    std::size_t next = 0;
    for (QLayoutItem* item : m_items) {
        if (item->isEmpty())
            continue;
        // Empty items are skipped here just as in cells, so placed lines up with the remaining
        // items in order. Cells are relative to the layout's top-left, hence the translation.
        item->setGeometry(placed[next++].translated(rect.topLeft()));
    }
}

} // namespace tapegrove

#pragma once

#include <QLayout>
#include <QRect>
#include <QSize>

#include <vector>

namespace tapegrove {

// Geometry of a grid whose columns adapt to the width: as many columns of at
// least `minimum` as fit, sharing the width equally, filled row by row.
namespace AdaptiveGrid {

struct Columns {
    int count = 1;
    double width = 0;

    friend bool operator==(const Columns&, const Columns&) = default;
};
Columns columns(int width, int minimum, int spacing);

enum class CellAlignment { Centre, Leading };

// The rectangles of items wanting `sizes` (a width above the column's is cut
// to it; a negative width fills the column) inside a grid of `width` starting
// at (0, 0). Each row is as tall as its tallest item; items are centred in
// their row's height, and across the column when `Centre`.
std::vector<QRect> place(int width, int minimum, int spacing, const std::vector<QSize>& sizes, CellAlignment alignment);
// The height of all rows with the spacing between them.
int height(const std::vector<QRect>& cells);

} // namespace AdaptiveGrid

// A layout placing its widgets by AdaptiveGrid; widgets that expand
// horizontally fill their column.
class AdaptiveGridLayout : public QLayout {
public:
    AdaptiveGridLayout(int minimum, int spacing, AdaptiveGrid::CellAlignment alignment, QWidget* parent = nullptr);
    ~AdaptiveGridLayout() override;

    void addItem(QLayoutItem* item) override;
    int count() const override;
    QLayoutItem* itemAt(int index) const override;
    QLayoutItem* takeAt(int index) override;
    QSize sizeHint() const override;
    QSize minimumSize() const override;
    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int width) const override;
    void setGeometry(const QRect& rect) override;
    Qt::Orientations expandingDirections() const override { return Qt::Horizontal; }

private:
    std::vector<QRect> cells(int width) const;

    int m_minimum;
    int m_spacing;
    AdaptiveGrid::CellAlignment m_alignment;
    std::vector<QLayoutItem*> m_items;
};

} // namespace tapegrove

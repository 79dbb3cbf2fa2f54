/*
 * Checks the grid geometry functions and the layout built on them against hand-worked numbers:
 * column counts and widths for a range of widths, cell rectangles in both alignments, the total
 * height, and a live layout of expanding widgets with one of them hidden.
 */
#include "ui/scenes/adaptive_grid_layout.h"

#include <QLabel>
#include <QWidget>

#include <gtest/gtest.h>

namespace tapegrove {
namespace {

using AdaptiveGrid::CellAlignment;

TEST(AdaptiveGrid, ColumnsFitTheWidth)
{
    struct Row {
        int width;
        int minimum;
        int spacing;
        int count;
        double columnWidth;
    };
    // The rows follow count = (width + spacing) / (minimum + spacing), rounded down but at least
    // 1, and column width = (width − spacing × (count − 1)) / count. For example, 700 gives 710 /
    // 180 = 3 columns of (700 − 20) / 3 ≈ 226.67. 710 gives 720 / 180 = 4 columns of exactly 170.
    // 349 still gives only one column.
    const Row rows[] = {
        {0, 170, 10, 1, 0},     {100, 170, 10, 1, 100}, {169, 170, 10, 1, 169},
        {349, 170, 10, 1, 349}, {350, 170, 10, 2, 170}, {700, 170, 10, 3, 226.66666666666666},
        {710, 170, 10, 4, 170}, {300, 150, 6, 1, 300},  {306, 150, 6, 2, 150},
    };
    for (const Row& row : rows) {
        const AdaptiveGrid::Columns columns = AdaptiveGrid::columns(row.width, row.minimum, row.spacing);
        EXPECT_EQ(columns.count, row.count) << row.width;
        EXPECT_NEAR(columns.width, row.columnWidth, 1e-9) << row.width;
    }
}

TEST(AdaptiveGrid, PlacesRowByRowCentredOrLeading)
{
    // Two columns of 170 with 10 between them.
    const std::vector<QSize> sizes{{-1, 40}, {100, 30}, {-1, 20}};
    // Centre puts the 100-wide item in column 2 at 180 + (170 − 100) / 2 = 215. Its row is 40
    // tall, so it sits at y (40 − 30) / 2 = 5. The third item wraps to y 40 + 10 = 50.
    EXPECT_EQ(AdaptiveGrid::place(350, 170, 10, sizes, CellAlignment::Centre),
              (std::vector<QRect>{{0, 0, 170, 40}, {215, 5, 100, 30}, {0, 50, 170, 20}}));
    EXPECT_EQ(AdaptiveGrid::place(350, 170, 10, sizes, CellAlignment::Leading),
              (std::vector<QRect>{{0, 0, 170, 40}, {180, 5, 100, 30}, {0, 50, 170, 20}}));
    // An item wider than its column is cut to it.
    EXPECT_EQ(AdaptiveGrid::place(100, 170, 10, {{300, 10}}, CellAlignment::Leading),
              (std::vector<QRect>{{0, 0, 100, 10}}));
    // The total height is 50 + 20 = 70, the bottom of the second row.
    EXPECT_EQ(AdaptiveGrid::height(AdaptiveGrid::place(350, 170, 10, sizes, CellAlignment::Centre)), 70);
    EXPECT_EQ(AdaptiveGrid::height({}), 0);
}

TEST(AdaptiveGridLayout, ExpandingWidgetsFillTheirColumnAndHiddenOnesTakeNoCell)
{
    QWidget box;
    auto* grid = new AdaptiveGridLayout(170, 10, CellAlignment::Centre, &box);
    std::vector<QWidget*> items;
    for (int i = 0; i < 4; ++i) {
        auto* item = new QWidget(&box);
        item->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
        item->setFixedHeight(50);
        grid->addWidget(item);
        items.push_back(item);
    }
    items[1]->hide();
    // At 540 there are 550 / 180 = 3 columns, each (540 − 20) / 3 ≈ 173.33 wide. The three visible
    // widgets fill one row.
    box.resize(540, grid->heightForWidth(540));
    box.show();
    grid->activate();
    EXPECT_EQ(items[0]->geometry(), QRect(0, 0, 173, 50));
    // The hidden widget takes no cell, so items[2] moves into column 2. It spans 183.33 to 356.67,
    // which rounds to x 183 and width 174.
    EXPECT_EQ(items[2]->geometry(), QRect(183, 0, 174, 50));
    EXPECT_EQ(items[3]->geometry(), QRect(367, 0, 173, 50));
    EXPECT_EQ(grid->heightForWidth(540), 50);
    // At 350 there are two columns, so the three visible widgets need two rows: 50 + 10 + 50 =
    // 110.
    EXPECT_EQ(grid->heightForWidth(350), 110);
}

} // namespace
} // namespace tapegrove

#pragma once

#include <QFrame>
#include <QScrollArea>
#include <QVBoxLayout>
#include <QWidget>

namespace tapegrove {

// Makes `area` scroll a page on the detail column's background whose items
// stand in one column, inset by 16 on every side; returns that column.
inline QVBoxLayout* scrollingColumn(QScrollArea& area, int spacing)
{
    area.setWidgetResizable(true);
    area.setFrameShape(QFrame::NoFrame);
    auto* page = new QWidget;
    page->setBackgroundRole(QPalette::Base);
    auto* column = new QVBoxLayout(page);
    column->setContentsMargins(16, 16, 16, 16);
    column->setSpacing(spacing);
    area.setWidget(page);
    return column;
}

} // namespace tapegrove

#include "ui/info_grid.h"

#include "ui/plain_text.h"

#include <QGridLayout>
#include <QLabel>

namespace tapegrove {

InfoGrid::InfoGrid(QWidget* parent) : QWidget(parent), m_layout(new QGridLayout(this))
{
    m_layout->setContentsMargins(0, 0, 0, 0);
    m_layout->setHorizontalSpacing(10);
    m_layout->setVerticalSpacing(5);
    m_layout->setColumnStretch(1, 1);
}

void InfoGrid::setRows(const InspectorRules::InfoRows& rows)
{
    while (m_labels.size() < rows.size()) {
        const int row = static_cast<int>(m_labels.size());
        auto* label = new PlainLabel(this);
        label->setAlignment(Qt::AlignRight | Qt::AlignTop);
        label->setForegroundRole(QPalette::PlaceholderText);
        auto* value = new PlainLabel(this);
        value->setTextInteractionFlags(Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard);
        value->setWordWrap(true);
        m_layout->addWidget(label, row, 0);
        m_layout->addWidget(value, row, 1);
        m_labels.push_back(label);
        m_values.push_back(value);
    }
    for (std::size_t i = 0; i < m_labels.size(); ++i) {
        const bool shown = i < rows.size();
        if (shown) {
            m_labels[i]->setText(rows[i].label);
            m_values[i]->setText(rows[i].value);
        }
        m_labels[i]->setVisible(shown);
        m_values[i]->setVisible(shown);
    }
    m_shown = static_cast<int>(rows.size());
}

InspectorRules::InfoRows InfoGrid::rows() const
{
    InspectorRules::InfoRows rows;
    for (int i = 0; i < m_shown; ++i)
        rows.push_back({m_labels[i]->text(), m_values[i]->text()});
    return rows;
}

} // namespace tapegrove

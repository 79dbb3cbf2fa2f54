#pragma once

#include "ui/inspector_rules.h"

#include <QWidget>

#include <vector>

class QGridLayout;
class QLabel;

namespace tapegrove {

// The inspectors' two-column table: labels right-aligned and dimmed, values
// selectable for copying. Rows are kept and relabelled, never rebuilt.
class InfoGrid : public QWidget {
    Q_OBJECT

public:
    explicit InfoGrid(QWidget* parent = nullptr);

    void setRows(const InspectorRules::InfoRows& rows);
    InspectorRules::InfoRows rows() const;
    QLabel* valueLabel(int row) const { return m_values.at(row); }

private:
    QGridLayout* m_layout;
    std::vector<QLabel*> m_labels;
    std::vector<QLabel*> m_values;
    int m_shown = 0;
};

} // namespace tapegrove

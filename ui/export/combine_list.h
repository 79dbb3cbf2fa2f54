#pragma once

#include <QWidget>

#include <map>

class QLineEdit;
class QScrollArea;
class QVBoxLayout;

namespace tapegrove {

class CombineRow;
class TapegroveModel;

// The songs to combine into one project: the session's name and one row per
// entry of the model's combine list, in list order. Rows are kept per entry
// and updated in place.
class CombineList : public QWidget {
    Q_OBJECT

public:
    // The songs' area is this tall when the sheet has the room, and gives up
    // height down to about two rows (then scrolls) when it has not.
    static constexpr int kListHeight = 150;
    static constexpr int kMinimumListHeight = 64;

    explicit CombineList(TapegroveModel& model, QWidget* parent = nullptr);

    int listHeight() const;
    // Clamped to [kMinimumListHeight, kListHeight].
    void setListHeight(int height);

    QLineEdit* nameField() const { return m_name; }
    QScrollArea* scrollArea() const { return m_scroll; }
    // The row of an entry, or null when the list has no entry of that id.
    CombineRow* row(const QString& id) const;

private:
    void refresh();

    TapegroveModel& m_model;
    QLineEdit* m_name;
    QScrollArea* m_scroll;
    QVBoxLayout* m_rowsLayout;
    std::map<QString, CombineRow*> m_rows;
};

} // namespace tapegrove

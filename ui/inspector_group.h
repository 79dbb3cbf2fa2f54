#pragma once

#include <QWidget>

#include <vector>

class QCheckBox;
class QLabel;
class QMenu;
class QPushButton;
class QToolButton;
class QVBoxLayout;

namespace tapegrove {

class GroupMemberButton;
class InfoGrid;
class InspectorTitle;
class NameField;
class TapegroveModel;
struct ProjectChoice;
struct TrackGroup;

// The inspector's page for a group of V-Tracks: its name, its members (each
// opens its own V-Track), its export mark, merging into another group, the
// group's preview and splitting it up.
class GroupInspector : public QWidget {
    Q_OBJECT

public:
    explicit GroupInspector(TapegroveModel& model, QWidget* parent = nullptr);

    void refresh(const ProjectChoice& choice, const TrackGroup& group);

    const QString& groupID() const { return m_groupID; }
    InspectorTitle* title() const { return m_title; }
    NameField* nameField() const { return m_name; }
    QLabel* describeLabel() const { return m_describe; }
    InfoGrid* info() const { return m_info; }
    // The member rows shown, in member order.
    std::vector<QToolButton*> memberButtons() const;
    QCheckBox* exportMark() const { return m_mark; }
    QToolButton* mergeButton() const { return m_merge; }
    QMenu* mergeMenu() const { return m_mergeMenu; }
    QPushButton* previewButton() const { return m_preview; }
    QPushButton* splitButton() const { return m_split; }

private:
    void fillMergeMenu();

    TapegroveModel& m_model;
    QString m_groupID;
    InspectorTitle* m_title;
    NameField* m_name;
    QLabel* m_describe;
    InfoGrid* m_info;
    QWidget* m_members;
    QVBoxLayout* m_memberColumn;
    std::vector<GroupMemberButton*> m_memberButtons;
    int m_memberCount = 0;
    QCheckBox* m_mark;
    QToolButton* m_merge;
    QMenu* m_mergeMenu;
    QPushButton* m_preview;
    QPushButton* m_split;
};

} // namespace tapegrove

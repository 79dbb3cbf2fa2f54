#pragma once

#include <QWidget>

class QLabel;

namespace tapegrove {

class InfoGrid;
class NameField;
class TapegroveModel;
struct ProjectChoice;

// The inspector's page for the current song: its name field, the recorder's
// name once changed, and a table of facts about the song.
class SongInspector : public QWidget {
    Q_OBJECT

public:
    explicit SongInspector(TapegroveModel& model, QWidget* parent = nullptr);

    void refresh(const ProjectChoice& choice);

    NameField* nameField() const { return m_name; }
    QLabel* recorderLabel() const { return m_recorder; }
    InfoGrid* info() const { return m_info; }

private:
    TapegroveModel& m_model;
    NameField* m_name;
    QLabel* m_recorder;
    InfoGrid* m_info;
};

} // namespace tapegrove

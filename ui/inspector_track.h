#pragma once

#include <QWidget>

class QCheckBox;
class QComboBox;
class QLabel;
class QPushButton;

namespace tapegrove {

class InfoGrid;
class InspectorTitle;
class NameField;
class TapegroveModel;
class LaneCanvas;
struct AudioTrack;
struct ProjectChoice;
struct TrackGroup;

// The inspector's page for one V-Track: its name, its waveform, facts about
// it, its group, its export mark, a preview and the way back to the
// recorder's name. Updated in place: new waveforms leave the typed name and
// an open group list alone.
class TrackInspector : public QWidget {
    Q_OBJECT

public:
    explicit TrackInspector(TapegroveModel& model, QWidget* parent = nullptr);

    void refresh(const ProjectChoice& choice, const AudioTrack& track, const TrackGroup& group);
    void refreshWave();

    const QString& trackID() const { return m_trackID; }
    InspectorTitle* title() const { return m_title; }
    NameField* nameField() const { return m_name; }
    LaneCanvas* wave() const { return m_wave; }
    InfoGrid* info() const { return m_info; }
    QComboBox* groupPicker() const { return m_group; }
    QCheckBox* exportMark() const { return m_mark; }
    QPushButton* previewButton() const { return m_preview; }
    QPushButton* restoreButton() const { return m_restore; }

private:
    void fillGroups(const ProjectChoice& choice, const QString& current);
    void chooseGroup(int index);

    TapegroveModel& m_model;
    QString m_trackID;
    QString m_groupColourID;
    InspectorTitle* m_title;
    NameField* m_name;
    LaneCanvas* m_wave;
    InfoGrid* m_info;
    QComboBox* m_group;
    QCheckBox* m_mark;
    QPushButton* m_preview;
    QPushButton* m_restore;
    QStringList m_groupItems; // ids and titles the picker shows now
};

} // namespace tapegrove

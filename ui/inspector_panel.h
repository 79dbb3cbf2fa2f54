#pragma once

#include "ui/inspector_rules.h"

#include <QScrollArea>

class QLabel;

namespace tapegrove {

class GroupInspector;
class SongInspector;
class TapegroveModel;
class TrackInspector;

// The inspector column: the song's data, or the inspected V-Track or group
// while it exists in the current song. Its pages are kept and updated in
// place on the model's signals.
class InspectorPanel : public QScrollArea {
    Q_OBJECT

public:
    explicit InspectorPanel(TapegroveModel& model, QWidget* parent = nullptr);

    InspectorRules::Page page() const { return m_page; }
    QLabel* noSongLabel() const { return m_noSong; }
    SongInspector& songInspector() const { return *m_song; }
    TrackInspector& trackInspector() const { return *m_track; }
    GroupInspector& groupInspector() const { return *m_group; }

    void refresh();

private:
    TapegroveModel& m_model;
    QLabel* m_noSong;
    SongInspector* m_song;
    TrackInspector* m_track;
    GroupInspector* m_group;
    InspectorRules::Page m_page = InspectorRules::Page::NoSong;
};

} // namespace tapegrove

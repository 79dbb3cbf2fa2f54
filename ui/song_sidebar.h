#pragma once

#include <QWidget>

class QLabel;
class QListView;
class QMenu;
class QToolButton;

namespace tapegrove {

class SongListModel;
class TapegroveModel;

// The sidebar: every listed song with its mode, rate, V-Track count and
// damage mark, bound to the model's selected song; each row's menu renames,
// shows the image in the file manager or removes the song; the bar under the
// list adds images and removes or clears songs.
class SongSidebar : public QWidget {
    Q_OBJECT

public:
    explicit SongSidebar(TapegroveModel& model, QWidget* parent = nullptr);

    QListView* list() const { return m_list; }
    SongListModel& rows() const { return *m_rows; }
    QToolButton* addButton() const { return m_add; }
    QToolButton* removeButton() const { return m_remove; }
    QToolButton* duplicatesButton() const { return m_duplicates; }
    QToolButton* clearButton() const { return m_clear; }
    QWidget* actionBar() const { return m_bar; }

    // The row menu of a song, owned by the caller.
    QMenu* rowMenu(const QString& id, QWidget* parent = nullptr);

private:
    void syncRows();
    void syncSelection();
    void refreshEnabled();
    void userSelected();

    TapegroveModel& m_model;
    SongListModel* m_rows;
    QListView* m_list;
    QWidget* m_bar;
    QToolButton* m_add;
    QToolButton* m_remove;
    QToolButton* m_duplicates;
    QToolButton* m_clear;
    bool m_syncing = false;
};

} // namespace tapegrove

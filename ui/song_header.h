#pragma once

#include "ui/elided_label.h"

#include <QWidget>

#include <vector>

class QTabBar;
class QToolButton;

namespace tapegrove {

class Pill;
class RenamePopover;
class TapegroveModel;

// The selected song's header: its name with the rename button and popover,
// the recorder's name once the user changed it, the mode, rate, tempo and
// V-Track capsules, the integrity button that opens the report, and the tab
// picker. Updated in place from the model's current song.
class SongHeader : public QWidget {
    Q_OBJECT

public:
    explicit SongHeader(TapegroveModel& model, QWidget* parent = nullptr);

    ElidedLabel* nameLabel() const { return m_name; }
    QToolButton* renameButton() const { return m_rename; }
    ElidedLabel* recorderLabel() const { return m_recorder; }
    const std::vector<Pill*>& pills() const { return m_pills; }
    QToolButton* integrityButton() const { return m_integrity; }
    QTabBar* tabs() const { return m_tabs; }
    RenamePopover& popover() const { return *m_popover; }

    void refresh();

private:
    void syncPopover();

    TapegroveModel& m_model;
    ElidedLabel* m_name;
    QToolButton* m_rename;
    ElidedLabel* m_recorder;
    std::vector<Pill*> m_pills;
    QToolButton* m_integrity;
    QTabBar* m_tabs;
    RenamePopover* m_popover;
    bool m_integrityWarning = false;
    bool m_integrityStyled = false;
};

} // namespace tapegrove

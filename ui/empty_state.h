#pragma once

#include "ui/shell_features.h"
#include "ui/window_rules.h"

#include <QWidget>

#include <map>

class QLabel;
class QPushButton;

namespace tapegrove {

class TapegroveModel;

class LogView;
class ReportSection;

// The start page while no song is selected: a title, a hint and the four
// usual ways of getting songs into the list. Under them the running log,
// which the report shows for a song, once there is something in it or the
// report is asked for, so a load or a CD copy that opened no song still says
// why; a copy that opened no song is named above it.
class EmptyState : public QWidget {
    Q_OBJECT

public:
    EmptyState(TapegroveModel& model, const ShellFeatures& features, QWidget* parent = nullptr);

    QPushButton* button(StartAction action) const { return m_buttons.at(action); }
    QLabel* copyNotice() const { return m_copyNotice; }
    ReportSection* logSection() const { return m_logSection; }
    LogView* log() const { return m_log; }
    QPushButton* clearLogButton() const { return m_clearLog; }

    void refresh();

private:
    void refreshLog();

    TapegroveModel& m_model;
    ShellFeatures m_features;
    std::map<StartAction, QPushButton*> m_buttons;
    QLabel* m_copyNotice;
    ReportSection* m_logSection;
    LogView* m_log;
    QPushButton* m_clearLog;
};

} // namespace tapegrove

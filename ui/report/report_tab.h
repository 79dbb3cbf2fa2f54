#pragma once

#include <QScrollArea>

class QLabel;
class QPushButton;

namespace tapegrove {

class LogView;
class ReportSection;
class TapegroveModel;

// The "Relatório" page of the selected song: integrity, tempo, the CD image
// and the running log, each in its own section. Read-only but for the log's
// clearing and the image's two actions; its labels are kept and refilled.
class ReportTab : public QScrollArea {
    Q_OBJECT

public:
    explicit ReportTab(TapegroveModel& model, QWidget* parent = nullptr);

    ReportSection* integritySection() const { return m_integrity; }
    ReportSection* tempoSection() const { return m_tempo; }
    ReportSection* imageSection() const { return m_image; }
    ReportSection* logSection() const { return m_logSection; }

    QLabel* statusIcon() const { return m_statusIcon; }
    QLabel* status() const { return m_status; }
    QLabel* damageLines() const { return m_damageLines; }
    QLabel* issueLines() const { return m_issueLines; }
    QLabel* tip() const { return m_tip; }
    QLabel* tempoLines() const { return m_tempoLines; }
    QLabel* volumes() const { return m_volumes; }
    QLabel* digest() const { return m_digest; }
    QPushButton* revealButton() const { return m_reveal; }
    QPushButton* saveInformationButton() const { return m_saveInformation; }
    LogView* log() const { return m_log; }
    QPushButton* clearLogButton() const { return m_clearLog; }
    // Whether the status line is in the warning colour.
    bool statusWarns() const { return m_statusWarning; }

private:
    void refreshSong();
    void refreshBusy();
    void refreshLog();

    TapegroveModel& m_model;
    ReportSection* m_integrity;
    ReportSection* m_tempo;
    ReportSection* m_image;
    ReportSection* m_logSection;
    QLabel* m_statusIcon;
    QLabel* m_status;
    QLabel* m_damageLines;
    QLabel* m_issueLines;
    QLabel* m_tip;
    QLabel* m_tempoLines;
    QLabel* m_volumes;
    QLabel* m_digest;
    QPushButton* m_reveal;
    QPushButton* m_saveInformation;
    LogView* m_log;
    QPushButton* m_clearLog;
    bool m_statusWarning = false;
    bool m_statusStyled = false;
};

} // namespace tapegrove

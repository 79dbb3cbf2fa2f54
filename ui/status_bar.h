#pragma once

#include <QWidget>

#include <functional>

class QLabel;
class QProgressBar;
class QPushButton;

namespace tapegrove {

class ElidedLabel;
class RevealService;
class TapegroveModel;
class WindowHandlers;

// Opens a file or folder with the desktop's default application.
using OpenPath = std::function<void(const QString& path)>;

// The strip under the detail column: the running job's progress with its
// cancel button, or the waveforms' progress; the status line (or the preview's
// error in red); the buttons of the last project file and the last export.
class StatusBar : public QWidget {
    Q_OBJECT

public:
    StatusBar(TapegroveModel& model, WindowHandlers& handlers, RevealService& reveal, OpenPath open,
              QWidget* parent = nullptr);

    QProgressBar* progressBar() const { return m_progress; }
    QPushButton* cancelButton() const { return m_cancel; }
    QLabel* wavesCaption() const { return m_wavesCaption; }
    QLabel* statusLabel() const;
    QPushButton* projectButton() const { return m_project; }
    QPushButton* exportButton() const { return m_export; }

    void refresh();

private:
    TapegroveModel& m_model;
    WindowHandlers& m_handlers;
    RevealService& m_reveal;
    OpenPath m_open;
    QProgressBar* m_progress;
    QPushButton* m_cancel;
    QLabel* m_wavesCaption;
    ElidedLabel* m_status;
    QPushButton* m_project;
    QPushButton* m_export;
};

} // namespace tapegrove

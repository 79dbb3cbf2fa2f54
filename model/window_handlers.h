#pragma once

#include <QObject>
#include <QStringList>

namespace tapegrove {

class TapegroveModel;

// What the main window does when the model's selection or tab changes, when it
// goes away and when it first appears. QtCore only, so the real window and the
// tests share it.
class WindowHandlers : public QObject {
    Q_OBJECT

public:
    // Follows the model's selection and tab from now on.
    explicit WindowHandlers(TapegroveModel& model, QObject* parent = nullptr);

    // A new selection: clear the marks, stop the preview, load the song's state.
    void selectionChanged();
    // The mixer tab takes the transport.
    void mainTabChanged();
    // The window goes away: stop the preview, unload the mixer.
    void windowClosing();
    // Read once, when the window first appears: "--destino=" and "--ableton="
    // set the two destination folders; image paths are loaded together.
    void readCommandLine(const QStringList& arguments);

    // The status bar's cancel button: shown while busy, except while images load.
    bool cancelVisible() const;
    // Cancels the mixer preparation while it runs, else the running job.
    void cancelClicked();

private:
    TapegroveModel& m_model;
    bool m_commandLineRead = false;
};

} // namespace tapegrove

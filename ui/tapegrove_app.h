#pragma once

#include "cdread/cd_reader.h"
#include "model/reveal_service.h"
#include "model/tapegrove_model.h"
#include "playback/mixer_engine.h"
#include "playback/preview_player.h"
#include "ui/dialog_file_panel.h"
#include "ui/main_window.h"

#include <memory>

namespace tapegrove {

// Everything the application is made of: the model's services, the window's,
// and which commands have a service behind them.
struct AppServices {
    ModelServices model;
    ShellFeatures features;
    OpenPath open;
    // The desktop's file dialogs behind the model's panels, told the window
    // they open over; none when the panels are others.
    std::shared_ptr<DialogFilePanel> dialogs;
};

// The commands whose services exist in this build: all but the export sheet
// and the migrations it starts.
ShellFeatures desktopFeatures();

// The services of this build: the preview player, the mixer and the waveforms
// on the sound card and the cache folder, the CD reader with the system's
// drives and discreader, the desktop's file dialogs, file manager and default
// applications.
AppServices desktopServices();

// The application: the one model of the process and its one window, opened
// at the default size.
class TapegroveApp {
public:
    explicit TapegroveApp(AppServices services);
    ~TapegroveApp();

    TapegroveModel& model() const { return *m_model; }
    MainWindow& window() const { return *m_window; }

private:
    std::unique_ptr<TapegroveModel> m_model;
    std::unique_ptr<MainWindow> m_window;
};

} // namespace tapegrove

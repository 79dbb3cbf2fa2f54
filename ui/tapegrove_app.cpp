#include "ui/tapegrove_app.h"

#include "cdread/cd_reader.h"
#include "model/reveal_service.h"
#include "playback/audio_preview_player.h"
#include "playback/live_mixer_engine.h"
#include "playback/waveform_builder.h"
#include "ui/cdread/read_cd_sheet.h"
#include "ui/desktop_reveal_service.h"
#include "ui/export/export_sheet.h"
#include "ui/remembered_folder_panel.h"
#include "ui/symbol_icons.h"

#include <QDesktopServices>
#include <QUrl>

namespace tapegrove {

ShellFeatures desktopFeatures()
{
    ShellFeatures features;
    features.preview = true;
    features.mixer = true;
    features.cdReading = true;
    features.exportSheet = true;
    features.migrations = true;
    features.folderPanels = true;
    features.abletonTemplate = true;
    features.projectInfo = true;
    return features;
}

AppServices desktopServices()
{
    AppServices services;
    // The sound card is only opened when something plays, so the window
    // starts without a sound server; playing then reports the missing output.
    services.model.previewPlayer = makePreviewPlayer();
    services.model.mixer = makeMixerEngine();
    services.model.cdReader = [](TapegroveModel&) {
        return std::make_unique<CDReader>(CDReaderSetup::forApplication());
    };
    services.model.waveforms = makeWaveformBuilder();
    services.dialogs = std::make_shared<DialogFilePanel>();
    services.model.panels = std::make_shared<RememberedFolderPanel>(services.dialogs);
    services.model.reveal = std::make_shared<DesktopRevealService>();
    services.features = desktopFeatures();
    services.open = [](const QString& path) { QDesktopServices::openUrl(QUrl::fromLocalFile(path)); };
    return services;
}

TapegroveApp::TapegroveApp(AppServices services) : m_model(std::make_unique<TapegroveModel>(std::move(services.model)))
{
    WindowServices window{services.features, std::move(services.open)};
    m_window = std::make_unique<MainWindow>(*m_model, std::move(window));
    m_window->resize(WindowRules::kDefaultSize);
    m_window->setWindowIcon(applicationIcon());
    if (services.dialogs)
        services.dialogs->setWindow(m_window.get());
    TapegroveModel* model = m_model.get();
    // Made on the first request and kept: its widgets follow the model.
    m_window->setSheetFactory(
        MainWindow::Sheet::Export, [model](QWidget* parent) -> QDialog* { return new ExportSheet(*model, parent); },
        SheetPresenter::Lifetime::Kept);
    if (CDReader* reader = m_model->cdReader()) {
        // Made on the first request and kept: it follows the model's flag
        // itself, and a copy in progress keeps its sheet.
        m_window->setSheetFactory(
            MainWindow::Sheet::ReadCD,
            [model, reader](QWidget* parent) -> QDialog* { return new ReadCDSheet(*model, *reader, parent); },
            SheetPresenter::Lifetime::Kept);
    }
}

// The window goes before the model it observes.
TapegroveApp::~TapegroveApp()
{
    m_window.reset();
}

} // namespace tapegrove

#include "ui/tapegrove_app.h"

#include "model/reveal_service.h"
#include "ui/desktop_reveal_service.h"
#include "ui/dialog_file_panel.h"
#include "ui/idle_services.h"

#include <QDesktopServices>
#include <QUrl>

namespace tapegrove {

AppServices desktopServices()
{
    AppServices services;
    services.model.previewPlayer = std::make_unique<IdlePreviewPlayer>();
    services.model.mixer = std::make_unique<IdleMixerEngine>();
    services.model.cdReader = [](TapegroveModel&) { return std::make_unique<IdleCDReader>(); };
    services.model.waveforms = std::make_shared<IdleWaveformBuilder>();
    services.model.panels = std::make_shared<DialogFilePanel>();
    services.model.reveal = std::make_shared<DesktopRevealService>();
    services.open = [](const QString& path) { QDesktopServices::openUrl(QUrl::fromLocalFile(path)); };
    return services;
}

TapegroveApp::TapegroveApp(AppServices services) : m_model(std::make_unique<TapegroveModel>(std::move(services.model)))
{
    WindowServices window{services.features, std::move(services.open)};
    m_window = std::make_unique<MainWindow>(*m_model, std::move(window));
    m_window->resize(WindowRules::kDefaultSize);
}

// The window goes before the model it observes.
TapegroveApp::~TapegroveApp()
{
    m_window.reset();
}

} // namespace tapegrove

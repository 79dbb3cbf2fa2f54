#include "ui/main_window.h"

#include "cdread/cd_reader.h"
#include "model/tapegrove_model.h"
#include "model/window_handlers.h"
#include "playback/mixer_engine.h"
#include "ui/app_menus.h"
#include "ui/empty_state.h"
#include "ui/inspector_panel.h"
#include "ui/mixer/mixer_tab.h"
#include "ui/plain_text.h"
#include "ui/report/report_tab.h"
#include "ui/scenes/scenes_tab.h"
#include "ui/shell_colors.h"
#include "ui/shell_state.h"
#include "ui/song_detail.h"
#include "ui/song_sidebar.h"
#include "ui/symbol_icons.h"
#include "ui/text_field_drops.h"
#include "ui/tracks/tracks_tab.h"
#include "ui/transport_view.h"
#include "ui/ui_text.h"

#include <QAction>
#include <QApplication>
#include <QCloseEvent>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QMenuBar>
#include <QMessageBox>
#include <QMimeData>
#include <QSplitter>
#include <QStackedWidget>
#include <QToolBar>
#include <QToolButton>
#include <QVBoxLayout>

#include <algorithm>

namespace tapegrove {

namespace {

// Opens the export sheet when the command is available now; a stale shortcut
// of a disabled command does nothing.
void openExport(TapegroveModel& model, const ShellFeatures& features, Command command,
                TapegroveModel::ExportFormat format, bool combine)
{
    if (MenuCommands::enabled(command, shellState(model, features)))
        model.openExport(format, combine);
}

// Dropped anywhere on the window, a text field included. The model decides
// what it loads and says what it refused.
void openDropped(TapegroveModel& model, const QMimeData& data)
{
    model.load(WindowRules::droppedPaths(data.urls()));
}

QWidget* expandingSpacer(QWidget* parent)
{
    auto* spacer = new QWidget(parent);
    spacer->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
    return spacer;
}

} // namespace

MainWindow::MainWindow(TapegroveModel& model, WindowServices services, QWidget* parent)
    : QMainWindow(parent)
    , m_model(model)
    , m_services(std::move(services))
    , m_handlers(new WindowHandlers(model, this))
    , m_menus(new AppMenus(*menuBar(), this))
    , m_splitter(new QSplitter(Qt::Horizontal, this))
    , m_sidebar(new SongSidebar(model, m_splitter))
    , m_inspector(new InspectorPanel(model, m_splitter))
    , m_exportSheet(new SheetPresenter(
          *this, [this] { return m_model.showExport(); }, [this](bool shown) { m_model.setShowExport(shown); }, this))
    , m_readCDSheet(new SheetPresenter(
          *this, [this] { return m_model.showReadCD(); }, [this](bool shown) { m_model.setShowReadCD(shown); }, this))
{
    setMinimumSize(WindowRules::kMinimumSize);
    setAcceptDrops(true);
    new TextFieldDrops(*this, [this](const QMimeData& data) { openDropped(m_model, data); });
    QPalette tinted = palette();
    tinted.setColor(QPalette::Highlight, vsAccent());
    setPalette(tinted);

    buildToolbar();
    // Never narrower than the sidebar's action bar, whose buttons show their
    // whole texts.
    m_sidebar->setMinimumWidth(std::max(WindowRules::kSidebar.minimum, m_sidebar->minimumSizeHint().width()));
    m_sidebar->setMaximumWidth(WindowRules::kSidebar.maximum);
    m_inspector->setMinimumWidth(WindowRules::kInspector.minimum);
    m_inspector->setMaximumWidth(WindowRules::kInspector.maximum);
    m_splitter->addWidget(m_sidebar);
    m_splitter->addWidget(buildDetailColumn());
    m_splitter->addWidget(m_inspector);
    m_splitter->setChildrenCollapsible(false);
    m_splitter->setStretchFactor(0, 0);
    m_splitter->setStretchFactor(1, 1);
    m_splitter->setStretchFactor(2, 0);
    setCentralWidget(m_splitter);

    connect(m_menus, &AppMenus::triggered, this, &MainWindow::run);
    connect(m_menus, &AppMenus::sceneChosen, this, &MainWindow::chooseScene);

    const auto refresh = [this] { this->refresh(); };
    for (const auto signal :
         {&TapegroveModel::busyChanged, &TapegroveModel::choicesChanged, &TapegroveModel::selectedProjectChanged,
          &TapegroveModel::recentImagesChanged, &TapegroveModel::scenesChanged, &TapegroveModel::sessionURLChanged,
          &TapegroveModel::sessionDirtyChanged, &TapegroveModel::showInspectorChanged})
        connect(&model, signal, this, refresh);
    connect(&model.mixer(), &MixerEngine::preparingChanged, this, refresh);
    connect(&model, &TapegroveModel::showExportChanged, m_exportSheet, &SheetPresenter::sync);
    connect(&model, &TapegroveModel::showReadCDChanged, m_readCDSheet, &SheetPresenter::sync);
    this->refresh();
}

MainWindow::~MainWindow()
{
    // Hiding the children makes them tell the model, which tells this window:
    // let that happen while its members still live, then hear no more of it.
    hide();
    disconnect(&m_model, nullptr, this, nullptr);
}

void MainWindow::buildToolbar()
{
    m_toolbar = addToolBar(uiText("Barra de ferramentas"));
    m_toolbar->setObjectName(QStringLiteral("toolbar"));
    m_toolbar->setMovable(false);
    m_toolbar->setFloatable(false);
    m_toolbar->setContextMenuPolicy(Qt::PreventContextMenu);
    m_toolbar->setIconSize(QSize(16, 16));
    m_toolbar->setToolButtonStyle(Qt::ToolButtonIconOnly);

    const auto add = [this](ToolbarButton button, const char* text, const QString& symbol, const char* help) {
        QAction* action = m_toolbar->addAction(symbolIcon(symbol), uiText(text));
        action->setToolTip(uiText(help));
        m_toolbarActions[button] = action;
        return action;
    };
    connect(add(ToolbarButton::AddImages, "Adicionar imagens…", QStringLiteral("plus.rectangle.on.folder"),
                "Adicionar imagens…"),
            &QAction::triggered, this, [this] { m_model.openImages(); });
    connect(add(ToolbarButton::ReadCD, "Ler CD…", QStringLiteral("opticaldiscdrive"),
                "Ler um CD de backup do VS direto do drive"),
            &QAction::triggered, this, [this] {
                if (m_services.features.cdReading)
                    m_model.setShowReadCD(true);
            });
    connect(add(ToolbarButton::ReopenRecent, "Reabrir últimos", QStringLiteral("clock.arrow.circlepath"),
                "Abre de novo os backups usados da última vez"),
            &QAction::triggered, this, [this] { m_model.reopenRecent(); });

    m_toolbar->addWidget(expandingSpacer(m_toolbar));
    m_transport = new TransportView(m_model, m_services.features, m_toolbar);
    m_toolbar->addWidget(m_transport);
    m_toolbar->addWidget(expandingSpacer(m_toolbar));

    connect(add(ToolbarButton::Export, "Exportar…", QStringLiteral("square.and.arrow.up"),
                "WAVs, sessão do Ableton ou DAWproject (Cubase, Studio One, Bitwig)"),
            &QAction::triggered, this, [this] {
                if (WindowRules::toolbarEnabled(ToolbarButton::Export, shellState(m_model, m_services.features)))
                    m_model.openExport(m_model.exportFormat(), false);
            });
    if (auto* button = qobject_cast<QToolButton*>(m_toolbar->widgetForAction(toolbarAction(ToolbarButton::Export))))
        button->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
    connect(add(ToolbarButton::Inspector, "Inspetor", QStringLiteral("sidebar.trailing"),
                "Mostrar ou esconder o painel de detalhes"),
            &QAction::triggered, this, [this] { m_model.setShowInspector(!m_model.showInspector()); });
}

QWidget* MainWindow::buildDetailColumn()
{
    auto* column = new QWidget(m_splitter);
    auto* layout = new QVBoxLayout(column);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    m_detail = new QStackedWidget(column);
    m_emptyState = new EmptyState(m_model, m_services.features, m_detail);
    auto* song = new SongDetail(m_model, m_detail);
    song->setTabPage(TapegroveModel::MainTab::Tracks, new TracksTab(m_model, song));
    song->setTabPage(TapegroveModel::MainTab::Mixer, new MixerTab(m_model, song));
    song->setTabPage(TapegroveModel::MainTab::Scenes, new ScenesTab(m_model));
    song->setTabPage(TapegroveModel::MainTab::Report, new ReportTab(m_model));
    m_songPane = song;
    m_detail->addWidget(m_emptyState);
    m_detail->addWidget(m_songPane);
    layout->addWidget(m_detail, 1);
    m_statusBar = new StatusBar(m_model, *m_handlers, m_model.reveal(), m_services.open, column);
    layout->addWidget(m_statusBar);
    return column;
}

void MainWindow::setSheetFactory(Sheet sheet, SheetPresenter::Factory factory, SheetPresenter::Lifetime lifetime)
{
    this->sheet(sheet).setFactory(std::move(factory), lifetime);
}

void MainWindow::refresh()
{
    const ShellState state = shellState(m_model, m_services.features);
    m_menus->refresh(state, m_model.scenes());
    for (const auto& [button, action] : m_toolbarActions)
        action->setEnabled(WindowRules::toolbarEnabled(button, state));
    setWindowTitle(plainWindowTitle(WindowRules::windowTitle(m_model.sessionURL(), m_model.sessionDirty())));
    m_inspector->setVisible(m_model.showInspector());
    m_detail->setCurrentWidget(state.hasSong ? m_songPane : static_cast<QWidget*>(m_emptyState));
}

void MainWindow::run(Command command)
{
    TapegroveModel& model = m_model;
    using Tab = TapegroveModel::MainTab;
    switch (command) {
        case Command::AddImages:
            model.openImages();
            break;
        case Command::ReopenRecent:
            model.reopenRecent();
            break;
        case Command::ReadCD:
            if (m_services.features.cdReading)
                model.setShowReadCD(true);
            break;
        case Command::EjectCD:
            if (m_services.features.cdReading && model.cdReader())
                model.cdReader()->eject();
            break;
        case Command::OpenSession:
            model.openSession();
            break;
        case Command::SaveSession:
            model.saveSession(false);
            break;
        case Command::SaveSessionAs:
            model.saveSession(true);
            break;
        case Command::RemoveDuplicates:
            model.removeDuplicates();
            break;
        case Command::ClearList:
            model.clearAll();
            break;
        case Command::Quit:
            close();
            break;
        case Command::TabTracks:
            model.setMainTab(Tab::Tracks);
            break;
        case Command::TabScenes:
            model.setMainTab(Tab::Scenes);
            break;
        case Command::TabReport:
            model.setMainTab(Tab::Report);
            break;
        case Command::TabMixer:
        case Command::OpenMixer:
            model.setMainTab(Tab::Mixer);
            break;
        // The mixer tab comes first, so it shows while the mixer works.
        case Command::PrepareMixer:
            model.setMainTab(Tab::Mixer);
            model.prepareMixer(false);
            break;
        case Command::PlayMix:
            model.setMainTab(Tab::Mixer);
            model.prepareMixer(true);
            break;
        // The engine ignores it when nothing is being prepared.
        case Command::CancelMixerPreparation:
            model.mixer().cancelPreparation();
            break;
        case Command::MixFromStart:
            model.setMainTab(Tab::Mixer);
            model.mixerSeek(0);
            break;
        case Command::ClearMixerCache:
            model.setMainTab(Tab::Mixer);
            if (model.choice() && !model.busy())
                model.clearMixerCache();
            break;
        case Command::ToggleInspector:
            model.setShowInspector(!model.showInspector());
            break;
        case Command::About:
            showAbout();
            break;
        case Command::AboutQt:
            QMessageBox::aboutQt(this, uiText("Sobre o Qt"));
            break;
        case Command::WavFolder:
            if (m_services.features.folderPanels)
                model.chooseDestination();
            break;
        case Command::AbletonFolder:
            if (m_services.features.folderPanels)
                model.chooseAbletonDestination();
            break;
        case Command::AbletonTemplate:
            if (m_services.features.abletonTemplate)
                model.chooseAbletonTemplate();
            break;
        case Command::ProjectInfo:
            if (m_services.features.projectInfo && model.choice())
                model.exportProjectMetadata();
            break;
        case Command::Export:
            openExport(model, m_services.features, Command::Export, model.exportFormat(), false);
            break;
        case Command::ExportWavs:
            openExport(model, m_services.features, Command::ExportWavs, TapegroveModel::ExportFormat::Wav, false);
            break;
        case Command::MigrateAbleton:
            openExport(model, m_services.features, Command::MigrateAbleton, TapegroveModel::ExportFormat::Ableton,
                       false);
            break;
        case Command::MigrateDawproject:
            openExport(model, m_services.features, Command::MigrateDawproject, TapegroveModel::ExportFormat::Dawproject,
                       false);
            break;
        case Command::ExportLogic:
            openExport(model, m_services.features, Command::ExportLogic, TapegroveModel::ExportFormat::Logic, false);
            break;
        case Command::ExportAaf:
            openExport(model, m_services.features, Command::ExportAaf, TapegroveModel::ExportFormat::Aaf, false);
            break;
        case Command::Combine:
            openExport(model, m_services.features, Command::Combine, TapegroveModel::ExportFormat::Ableton, true);
            break;
    }
}

void MainWindow::chooseScene(int index)
{
    m_model.setMainTab(TapegroveModel::MainTab::Mixer);
    for (const MixScene& scene : m_model.scenes()) {
        if (scene.index == index) {
            m_model.mixerScene(scene);
            return;
        }
    }
}

void MainWindow::showAbout()
{
    auto* box = new QMessageBox(this);
    box->setAttribute(Qt::WA_DeleteOnClose);
    box->setWindowTitle(uiText("Sobre Tapegrove"));
    box->setTextFormat(Qt::PlainText);
    box->setText(WindowRules::aboutText(QCoreApplication::applicationVersion()));
    box->setIconPixmap(QApplication::windowIcon().pixmap(64, 64));
    box->setStandardButtons(QMessageBox::Ok);
    box->setWindowModality(Qt::WindowModal);
    box->open();
}

void MainWindow::showEvent(QShowEvent* event)
{
    QMainWindow::showEvent(event);
    if (!m_sized) {
        m_sized = true;
        m_splitter->setSizes(WindowRules::columnSizes(m_splitter->width(), m_model.showInspector()));
    }
    if (!m_appeared) {
        m_appeared = true;
        m_handlers->readCommandLine(QCoreApplication::arguments());
    }
}

void MainWindow::closeEvent(QCloseEvent* event)
{
    m_handlers->windowClosing();
    QMainWindow::closeEvent(event);
}

void MainWindow::dragEnterEvent(QDragEnterEvent* event)
{
    if (event->mimeData()->hasUrls())
        event->acceptProposedAction();
}

void MainWindow::dropEvent(QDropEvent* event)
{
    openDropped(m_model, *event->mimeData());
    event->acceptProposedAction();
}

} // namespace tapegrove

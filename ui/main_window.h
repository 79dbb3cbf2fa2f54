#pragma once

#include "ui/menu_commands.h"
#include "ui/sheet_presenter.h"
#include "ui/shell_features.h"
#include "ui/status_bar.h"
#include "ui/window_rules.h"

#include <QMainWindow>

#include <map>

class QAction;
class QSplitter;
class QStackedWidget;
class QToolBar;

namespace tapegrove {

class AppMenus;
class EmptyState;
class StatusBar;
class TapegroveModel;
class TransportView;
class WindowHandlers;

// What the window needs besides the model.
struct WindowServices {
    ShellFeatures features;
    OpenPath open; // opens a file or folder with its default application
};

// The one window: the song list, the current song or the start page with the
// status bar under it, and the inspector, in a split view; the toolbar with
// the transport in its centre; the menus; the sheets. It reads the command
// line when first shown and takes dropped disc images.
class MainWindow : public QMainWindow {
    Q_OBJECT

public:
    enum class Sheet { Export, ReadCD };

    MainWindow(TapegroveModel& model, WindowServices services, QWidget* parent = nullptr);
    ~MainWindow() override;

    // Registered by the sheet's own code; until then the sheet's commands stay disabled.
    void setSheetFactory(Sheet sheet, SheetPresenter::Factory factory,
                         SheetPresenter::Lifetime lifetime = SheetPresenter::Lifetime::PerShowing);

    // Runs a menu command as if chosen.
    void run(Command command);
    void chooseScene(int index);

    AppMenus& menus() const { return *m_menus; }
    QAction* toolbarAction(ToolbarButton button) const { return m_toolbarActions.at(button); }
    QToolBar* toolbar() const { return m_toolbar; }
    TransportView& transport() const { return *m_transport; }
    StatusBar& statusStrip() const { return *m_statusBar; }
    EmptyState& emptyState() const { return *m_emptyState; }
    QSplitter* splitter() const { return m_splitter; }
    QWidget* sidebarPane() const { return m_sidebar; }
    QWidget* songPane() const { return m_songPane; }
    QWidget* inspectorPane() const { return m_inspector; }
    QStackedWidget* detailStack() const { return m_detail; }
    WindowHandlers& handlers() const { return *m_handlers; }
    SheetPresenter& sheet(Sheet sheet) const { return sheet == Sheet::Export ? *m_exportSheet : *m_readCDSheet; }

    // Re-evaluates every enable rule, the title, the inspector and the detail page.
    void refresh();

protected:
    void showEvent(QShowEvent* event) override;
    void closeEvent(QCloseEvent* event) override;
    void dragEnterEvent(QDragEnterEvent* event) override;
    void dropEvent(QDropEvent* event) override;

private:
    void buildToolbar();
    QWidget* buildDetailColumn();
    void showAbout();

    TapegroveModel& m_model;
    WindowServices m_services;
    WindowHandlers* m_handlers;
    AppMenus* m_menus;
    QToolBar* m_toolbar = nullptr;
    std::map<ToolbarButton, QAction*> m_toolbarActions;
    TransportView* m_transport = nullptr;
    QSplitter* m_splitter;
    QWidget* m_sidebar;
    QStackedWidget* m_detail = nullptr;
    EmptyState* m_emptyState = nullptr;
    QWidget* m_songPane = nullptr;
    StatusBar* m_statusBar = nullptr;
    QWidget* m_inspector;
    SheetPresenter* m_exportSheet;
    SheetPresenter* m_readCDSheet;
    bool m_appeared = false;
    bool m_sized = false;
};

} // namespace tapegrove

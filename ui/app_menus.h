#pragma once

#include "archive/mix_scene.h"
#include "ui/menu_commands.h"

#include <QObject>

#include <map>
#include <utility>
#include <vector>

class QAction;
class QMenu;
class QMenuBar;

namespace tapegrove {

// The window's menu bar, built once from MenuCommands::layout(). Enabled
// states are refreshed on the model's signals, so shortcuts follow the rules
// without the menu being opened.
class AppMenus : public QObject {
    Q_OBJECT

public:
    AppMenus(QMenuBar& bar, QObject* parent = nullptr);

    void refresh(const ShellState& state, const std::vector<MixScene>& scenes);

    QAction* action(Command command) const;
    QMenu* scenesMenu() const { return m_scenes; }

signals:
    void triggered(tapegrove::Command command);
    // A scene of "Trocar cena no mix", by its index.
    void sceneChosen(int index);

private:
    void addEntries(QMenu& menu, const std::vector<MenuEntry>& entries);

    std::map<Command, QAction*> m_actions;
    QMenu* m_scenes = nullptr;
    std::vector<std::pair<int, QString>> m_sceneItems; // what the scene menu lists now
};

} // namespace tapegrove

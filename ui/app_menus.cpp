#include "ui/app_menus.h"

#include "ui/plain_text.h"
#include "ui/ui_text.h"

#include <QAction>
#include <QMenu>
#include <QMenuBar>

namespace tapegrove {

AppMenus::AppMenus(QMenuBar& bar, QObject* parent) : QObject(parent)
{
    for (const MenuLayout& layout : MenuCommands::layout()) {
        QMenu* menu = bar.addMenu(uiText(layout.title));
        addEntries(*menu, layout.entries);
    }
}

void AppMenus::addEntries(QMenu& menu, const std::vector<MenuEntry>& entries)
{
    for (const MenuEntry& entry : entries) {
        switch (entry.kind) {
            case MenuEntry::Kind::Separator:
                menu.addSeparator();
                break;
            case MenuEntry::Kind::Submenu:
                addEntries(*menu.addMenu(uiText(entry.title)), entry.entries);
                break;
            case MenuEntry::Kind::Scenes:
                m_scenes = menu.addMenu(uiText(entry.title));
                break;
            case MenuEntry::Kind::Item: {
                const Command command = entry.command;
                QAction* action = menu.addAction(uiText(MenuCommands::title(command)));
                action->setShortcut(MenuCommands::shortcut(command));
                // The menu bar holds the shortcuts of the whole window.
                action->setShortcutContext(Qt::WindowShortcut);
                if (command == Command::Quit)
                    action->setMenuRole(QAction::QuitRole);
                connect(action, &QAction::triggered, this, [this, command] { emit triggered(command); });
                m_actions[command] = action;
                break;
            }
        }
    }
}

void AppMenus::refresh(const ShellState& state, const std::vector<MixScene>& scenes)
{
    for (const auto& [command, action] : m_actions)
        action->setEnabled(MenuCommands::enabled(command, state));
    if (!m_scenes)
        return;
    m_scenes->setEnabled(MenuCommands::scenesEnabled(state));
    std::vector<std::pair<int, QString>> items;
    for (const MixScene& scene : scenes)
        items.emplace_back(scene.index, scene.title());
    if (items == m_sceneItems)
        return;
    m_sceneItems = std::move(items);
    m_scenes->clear();
    for (const auto& [index, title] : m_sceneItems) {
        const int chosen = index;
        connect(m_scenes->addAction(plainButtonText(title)), &QAction::triggered, this,
                [this, chosen] { emit sceneChosen(chosen); });
    }
}

QAction* AppMenus::action(Command command) const
{
    const auto found = m_actions.find(command);
    return found == m_actions.end() ? nullptr : found->second;
}

} // namespace tapegrove

#pragma once

#include "ui/shell_state.h"

#include <QKeySequence>

#include <vector>

namespace tapegrove {

// Every command of the menu bar. The toolbar and the start page reuse some of
// them with rules of their own (window_rules.h).
enum class Command {
    // Arquivo
    AddImages,
    ReopenRecent,
    ReadCD,
    EjectCD,
    OpenSession,
    SaveSession,
    SaveSessionAs,
    RemoveDuplicates,
    ClearList,
    Quit,
    // Exportar
    Export,
    ExportWavs,
    MigrateAbleton,
    MigrateDawproject,
    ExportLogic,
    ExportAaf,
    Combine,
    WavFolder,
    AbletonFolder,
    AbletonTemplate,
    ProjectInfo,
    // Exibir
    TabTracks,
    TabScenes,
    TabReport,
    TabMixer,
    OpenMixer,
    PrepareMixer,
    PlayMix,
    CancelMixerPreparation,
    MixFromStart,
    ClearMixerCache,
    ToggleInspector,
    // Ajuda
    About,
    AboutQt,
};

// One entry of a menu: a command, a separator, a submenu with its own
// entries, or the scene submenu whose items follow the song's scenes.
struct MenuEntry {
    enum class Kind { Item, Separator, Submenu, Scenes };
    Kind kind = Kind::Item;
    Command command = Command::AddImages; // Item only
    const char* title = nullptr;          // Submenu and Scenes only; a text key
    std::vector<MenuEntry> entries = {};  // Submenu only
};

struct MenuLayout {
    const char* title; // a text key
    std::vector<MenuEntry> entries;
};

namespace MenuCommands {

// The menu bar from left to right.
const std::vector<MenuLayout>& layout();
// The item's title, a text key.
const char* title(Command command);
QKeySequence shortcut(Command command);
bool enabled(Command command, const ShellState& state);
// "Trocar cena no mix" as a whole.
bool scenesEnabled(const ShellState& state);

} // namespace MenuCommands

} // namespace tapegrove

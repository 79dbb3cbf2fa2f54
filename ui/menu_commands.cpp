#include "ui/menu_commands.h"

namespace tapegrove {

namespace {

MenuEntry item(Command command)
{
    return MenuEntry{MenuEntry::Kind::Item, command};
}

MenuEntry separator()
{
    return MenuEntry{MenuEntry::Kind::Separator};
}

std::vector<MenuLayout> buildLayout()
{
    using K = MenuEntry::Kind;
    return {
        {"Arquivo",
         {item(Command::AddImages), item(Command::ReopenRecent), item(Command::ReadCD), item(Command::EjectCD),
          separator(), item(Command::OpenSession), item(Command::SaveSession), item(Command::SaveSessionAs),
          separator(), item(Command::RemoveDuplicates), item(Command::ClearList), separator(), item(Command::Quit)}},
        {"Exportar",
         {item(Command::Export), separator(), item(Command::ExportWavs), item(Command::MigrateAbleton),
          item(Command::MigrateDawproject), item(Command::ExportLogic), item(Command::ExportAaf),
          item(Command::Combine), separator(), item(Command::WavFolder), item(Command::AbletonFolder),
          item(Command::AbletonTemplate), separator(), item(Command::ProjectInfo)}},
        {"Exibir",
         {item(Command::TabTracks), item(Command::TabScenes), item(Command::TabReport), item(Command::TabMixer),
          separator(),
          MenuEntry{K::Submenu,
                    Command::AddImages,
                    "Reprodução multipista",
                    {item(Command::OpenMixer), separator(), item(Command::PrepareMixer), item(Command::PlayMix),
                     item(Command::CancelMixerPreparation), item(Command::MixFromStart),
                     MenuEntry{K::Scenes, Command::AddImages, "Trocar cena no mix"}, separator(),
                     item(Command::ClearMixerCache)}},
          separator(), item(Command::ToggleInspector)}},
        {"Ajuda", {item(Command::About), item(Command::AboutQt)}},
    };
}

} // namespace

const std::vector<MenuLayout>& MenuCommands::layout()
{
    static const std::vector<MenuLayout> menus = buildLayout();
    return menus;
}

const char* MenuCommands::title(Command command)
{
    switch (command) {
        case Command::AddImages:
            return "Adicionar imagens…";
        case Command::ReopenRecent:
            return "Reabrir últimos";
        case Command::ReadCD:
            return "Ler CD do drive…";
        case Command::EjectCD:
            return "Ejetar CD";
        case Command::OpenSession:
            return "Abrir sessão…";
        case Command::SaveSession:
            return "Salvar sessão";
        case Command::SaveSessionAs:
            return "Salvar sessão como…";
        case Command::RemoveDuplicates:
            return "Remover repetidos";
        case Command::ClearList:
            return "Limpar lista";
        case Command::Quit:
            return "Sair";
        case Command::Export:
            return "Exportar…";
        case Command::ExportWavs:
            return "Exportar WAVs…";
        case Command::MigrateAbleton:
            return "Migrar para o Ableton…";
        case Command::MigrateDawproject:
            return "Migrar para DAWproject (Cubase…)…";
        case Command::ExportLogic:
            return "Exportar para o Logic Pro…";
        case Command::ExportAaf:
            return "AAF (Logic / Pro Tools)…";
        case Command::Combine:
            return "Combinar várias músicas…";
        case Command::WavFolder:
            return "Pasta dos WAVs…";
        case Command::AbletonFolder:
            return "Pasta dos projetos do Ableton…";
        case Command::AbletonTemplate:
            return "Trocar modelo do Ableton…";
        case Command::ProjectInfo:
            return "Salvar informações do projeto…";
        case Command::TabTracks:
            return "Pistas";
        case Command::TabScenes:
            return "Cenas";
        case Command::TabReport:
            return "Relatório";
        case Command::TabMixer:
            return "Mixer";
        case Command::OpenMixer:
            return "Abrir mixer";
        case Command::PrepareMixer:
            return "Preparar cache do mixer";
        case Command::PlayMix:
            return "Tocar mix em tempo real";
        case Command::CancelMixerPreparation:
            return "Cancelar preparação do mixer";
        case Command::MixFromStart:
            return "Voltar ao início do mix";
        case Command::ClearMixerCache:
            return "Limpar cache do mixer desta música";
        case Command::ToggleInspector:
            return "Mostrar/ocultar inspetor";
        case Command::About:
            return "Sobre Tapegrove";
        case Command::AboutQt:
            return "Sobre o Qt";
    }
    return "";
}

QKeySequence MenuCommands::shortcut(Command command)
{
    const auto ctrl = Qt::CTRL;
    const auto ctrlShift = Qt::CTRL | Qt::SHIFT;
    const auto ctrlAlt = Qt::CTRL | Qt::ALT;
    switch (command) {
        case Command::AddImages:
            return QKeySequence(ctrl | Qt::Key_O);
        case Command::ReadCD:
            return QKeySequence(ctrl | Qt::Key_R);
        case Command::EjectCD:
            return QKeySequence(ctrlAlt | Qt::Key_E);
        case Command::OpenSession:
            return QKeySequence(ctrlShift | Qt::Key_O);
        case Command::SaveSession:
            return QKeySequence(ctrl | Qt::Key_S);
        case Command::SaveSessionAs:
            return QKeySequence(ctrlShift | Qt::Key_S);
        case Command::Quit:
            return QKeySequence(ctrl | Qt::Key_Q);
        case Command::Export:
            return QKeySequence(ctrl | Qt::Key_E);
        case Command::MigrateAbleton:
            return QKeySequence(ctrlShift | Qt::Key_M);
        case Command::MigrateDawproject:
            return QKeySequence(ctrlShift | Qt::Key_D);
        case Command::ExportLogic:
            return QKeySequence(ctrlShift | Qt::Key_L);
        case Command::ExportAaf:
            return QKeySequence(ctrlShift | Qt::Key_A);
        case Command::TabTracks:
            return QKeySequence(ctrl | Qt::Key_1);
        case Command::TabScenes:
            return QKeySequence(ctrl | Qt::Key_2);
        case Command::TabReport:
            return QKeySequence(ctrl | Qt::Key_3);
        case Command::TabMixer:
            return QKeySequence(ctrl | Qt::Key_4);
        case Command::ToggleInspector:
            return QKeySequence(ctrlAlt | Qt::Key_I);
        default:
            return {};
    }
}

bool MenuCommands::enabled(Command command, const ShellState& s)
{
    const ShellFeatures& f = s.features;
    const bool exportable = f.exportSheet && !s.busy && s.hasSong;
    const bool mixerSong = f.mixer && s.hasSong;
    switch (command) {
        case Command::ReadCD:
        case Command::EjectCD:
            return f.cdReading;
        case Command::Export:
        case Command::ExportWavs:
            return exportable;
        case Command::MigrateAbleton:
        case Command::MigrateDawproject:
        case Command::ExportLogic:
        case Command::ExportAaf:
            return exportable && f.migrations;
        case Command::Combine:
            return f.exportSheet && f.migrations && !s.busy && s.songCount >= 2;
        case Command::WavFolder:
        case Command::AbletonFolder:
            return f.folderPanels;
        case Command::AbletonTemplate:
            return f.abletonTemplate;
        // Stays enabled while a job runs: it writes a folder of its own.
        case Command::ProjectInfo:
            return f.projectInfo && s.hasSong;
        // Only switches the tab.
        case Command::OpenMixer:
            return s.hasSong;
        case Command::PrepareMixer:
        case Command::PlayMix:
            return mixerSong && !s.busy && s.songSupported;
        case Command::CancelMixerPreparation:
            return f.mixer && s.mixerPreparing;
        case Command::MixFromStart:
            return mixerSong;
        case Command::ClearMixerCache:
            return mixerSong && !s.busy;
        default:
            return true;
    }
}

bool MenuCommands::scenesEnabled(const ShellState& s)
{
    return s.features.mixer && s.hasSong && !s.busy;
}

} // namespace tapegrove

#include "ui/menu_commands.h"

#include "ui/tapegrove_app.h"
#include "ui/ui_text.h"

#include <QStringList>

#include <gtest/gtest.h>

#include <set>

namespace tapegrove {
namespace {

// "title  shortcut" per item, "-" per separator, "[title]" ... "[/]" around a submenu.
QStringList flatten(const std::vector<MenuEntry>& entries)
{
    QStringList lines;
    for (const MenuEntry& entry : entries) {
        switch (entry.kind) {
            case MenuEntry::Kind::Separator:
                lines << QStringLiteral("-");
                break;
            case MenuEntry::Kind::Scenes:
                lines << QStringLiteral("{") + uiText(entry.title) + QStringLiteral("}");
                break;
            case MenuEntry::Kind::Submenu:
                lines << QStringLiteral("[") + uiText(entry.title) + QStringLiteral("]") << flatten(entry.entries)
                      << QStringLiteral("[/]");
                break;
            case MenuEntry::Kind::Item: {
                QString line = uiText(MenuCommands::title(entry.command));
                const QString keys = MenuCommands::shortcut(entry.command).toString(QKeySequence::PortableText);
                if (!keys.isEmpty())
                    line += QStringLiteral("  ") + keys;
                lines << line;
                break;
            }
        }
    }
    return lines;
}

TEST(MenuCommands, MenusItemsAndShortcuts)
{
    const auto& menus = MenuCommands::layout();
    ASSERT_EQ(menus.size(), 4u);
    const std::vector<std::pair<QString, QStringList>> expected{
        {QStringLiteral("Arquivo"),
         {"Adicionar imagens…  Ctrl+O", "Reabrir últimos", "Ler CD do drive…  Ctrl+R", "Ejetar CD  Ctrl+Alt+E", "-",
          "Abrir sessão…  Ctrl+Shift+O", "Salvar sessão  Ctrl+S", "Salvar sessão como…  Ctrl+Shift+S", "-",
          "Remover repetidos", "Limpar lista", "-", "Sair  Ctrl+Q"}},
        {QStringLiteral("Exportar"),
         {"Exportar…  Ctrl+E", "-", "Exportar WAVs…", "Migrar para o Ableton…  Ctrl+Shift+M",
          "Migrar para DAWproject (Cubase…)…  Ctrl+Shift+D", "Exportar para o Logic Pro…  Ctrl+Shift+L",
          "AAF (Logic / Pro Tools)…  Ctrl+Shift+A", "Combinar várias músicas…", "-", "Pasta dos WAVs…",
          "Pasta dos projetos do Ableton…", "Trocar modelo do Ableton…", "-", "Salvar informações do projeto…"}},
        {QStringLiteral("Exibir"),
         {"Pistas  Ctrl+1", "Cenas  Ctrl+2", "Relatório  Ctrl+3", "Mixer  Ctrl+4", "-", "[Reprodução multipista]",
          "Abrir mixer", "-", "Preparar cache do mixer", "Tocar mix em tempo real", "Cancelar preparação do mixer",
          "Voltar ao início do mix", "{Trocar cena no mix}", "-", "Limpar cache do mixer desta música", "[/]", "-",
          "Mostrar/ocultar inspetor  Ctrl+Alt+I"}},
        {QStringLiteral("Ajuda"), {"Sobre Tapegrove", "Sobre o Qt"}},
    };
    for (std::size_t i = 0; i < menus.size(); ++i) {
        EXPECT_EQ(uiText(menus[i].title), expected[i].first);
        EXPECT_EQ(flatten(menus[i].entries), expected[i].second) << expected[i].first.toStdString();
    }
}

TEST(MenuCommands, ShortcutsAreUnique)
{
    std::set<QString> seen;
    for (int c = 0; c <= static_cast<int>(Command::AboutQt); ++c) {
        const QString keys = MenuCommands::shortcut(static_cast<Command>(c)).toString(QKeySequence::PortableText);
        if (!keys.isEmpty()) {
            EXPECT_TRUE(seen.insert(keys).second) << keys.toStdString();
        }
    }
}

ShellState songs(int count, bool supported = true)
{
    ShellState state;
    state.features = ShellFeatures::all();
    state.songCount = count;
    state.hasSong = count > 0;
    state.songSupported = count > 0 && supported;
    return state;
}

ShellState busy(ShellState state)
{
    state.busy = true;
    return state;
}

TEST(MenuCommands, EnableRules)
{
    using C = Command;
    const std::set<Command> exports{C::Export,      C::ExportWavs, C::MigrateAbleton, C::MigrateDawproject,
                                    C::ExportLogic, C::ExportAaf,  C::Combine};
    const auto with = [](std::set<Command> a, std::initializer_list<Command> b) {
        a.insert(b);
        return a;
    };
    ShellState preparing = busy(songs(1));
    preparing.mixerPreparing = true;
    ShellState nothingBuilt = songs(2);
    nothingBuilt.features = ShellFeatures{};
    // The application as shipped: every service, the export sheet and the migrations included.
    const auto desktop = [](ShellState state) {
        state.features = desktopFeatures();
        return state;
    };

    struct Row {
        const char* name;
        ShellState state;
        std::set<Command> disabled;
        bool scenes;
    };
    const Row rows[] = {
        {"empty list", songs(0),
         with(exports, {C::ProjectInfo, C::OpenMixer, C::PrepareMixer, C::PlayMix, C::CancelMixerPreparation,
                        C::MixFromStart, C::ClearMixerCache}),
         false},
        {"one song", songs(1), {C::Combine, C::CancelMixerPreparation}, true},
        {"two songs", songs(2), {C::CancelMixerPreparation}, true},
        // The project information stays available while a job runs.
        {"busy", busy(songs(2)),
         with(exports, {C::PrepareMixer, C::PlayMix, C::CancelMixerPreparation, C::ClearMixerCache}), false},
        {"unsupported mode",
         songs(1, false),
         {C::Combine, C::PrepareMixer, C::PlayMix, C::CancelMixerPreparation},
         true},
        {"mixer preparing", preparing, with(exports, {C::PrepareMixer, C::PlayMix, C::ClearMixerCache}), false},
        {"services not built", nothingBuilt,
         with(exports, {C::ReadCD, C::EjectCD, C::WavFolder, C::AbletonFolder, C::AbletonTemplate, C::ProjectInfo,
                        C::PrepareMixer, C::PlayMix, C::CancelMixerPreparation, C::MixFromStart, C::ClearMixerCache}),
         false},
        {"this build, empty list", desktop(songs(0)),
         with(exports, {C::ProjectInfo, C::OpenMixer, C::PrepareMixer, C::PlayMix, C::CancelMixerPreparation,
                        C::MixFromStart, C::ClearMixerCache}),
         false},
        {"this build, two songs", desktop(songs(2)), {C::CancelMixerPreparation}, true},
        {"this build, unsupported mode",
         desktop(songs(1, false)),
         {C::Combine, C::PrepareMixer, C::PlayMix, C::CancelMixerPreparation},
         true},
        {"this build, mixer preparing", desktop(preparing),
         with(exports, {C::PrepareMixer, C::PlayMix, C::ClearMixerCache}), false},
    };
    for (const Row& row : rows) {
        for (int c = 0; c <= static_cast<int>(Command::AboutQt); ++c) {
            const auto command = static_cast<Command>(c);
            EXPECT_EQ(MenuCommands::enabled(command, row.state), !row.disabled.count(command))
                << row.name << ": " << MenuCommands::title(command);
        }
        EXPECT_EQ(MenuCommands::scenesEnabled(row.state), row.scenes) << row.name;
    }
}

} // namespace
} // namespace tapegrove

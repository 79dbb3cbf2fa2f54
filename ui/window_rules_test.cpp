#include "ui/window_rules.h"

#include "ui/tapegrove_app.h"

#include <gtest/gtest.h>

#include <map>
#include <vector>

namespace tapegrove {
namespace {

ShellState state(bool busy, bool song, bool supported, bool recent, ShellFeatures features = ShellFeatures::all())
{
    ShellState s;
    s.busy = busy;
    s.hasSong = song;
    s.songSupported = song && supported;
    s.songCount = song ? 1 : 0;
    s.recentEmpty = !recent;
    s.features = features;
    return s;
}

TEST(WindowRules, ToolbarAndStartPage)
{
    using B = ToolbarButton;
    using A = StartAction;
    struct Row {
        const char* name;
        ShellState state;
        std::map<ToolbarButton, bool> toolbar;
        std::map<StartAction, bool> start;
    };
    const Row rows[] = {
        {"idle, no song, no recents",
         state(false, false, false, false),
         {{B::AddImages, true}, {B::ReadCD, true}, {B::ReopenRecent, false}, {B::Export, false}, {B::Inspector, true}},
         {{A::ReadCD, true}, {A::AddImages, true}, {A::ReopenRecent, false}, {A::OpenSession, true}}},
        {"idle with a song and recents",
         state(false, true, true, true),
         {{B::AddImages, true}, {B::ReadCD, true}, {B::ReopenRecent, true}, {B::Export, true}, {B::Inspector, true}},
         {{A::ReadCD, true}, {A::AddImages, true}, {A::ReopenRecent, true}, {A::OpenSession, true}}},
        {"busy",
         state(true, true, true, true),
         {{B::AddImages, false},
          {B::ReadCD, false},
          {B::ReopenRecent, false},
          {B::Export, false},
          {B::Inspector, true}},
         {{A::ReadCD, false}, {A::AddImages, false}, {A::ReopenRecent, false}, {A::OpenSession, false}}},
        // Unlike the menu's "Exportar…", the toolbar's needs a mode it can decode.
        {"unsupported song",
         state(false, true, false, true),
         {{B::AddImages, true}, {B::ReadCD, true}, {B::ReopenRecent, true}, {B::Export, false}, {B::Inspector, true}},
         {{A::ReadCD, true}, {A::AddImages, true}, {A::ReopenRecent, true}, {A::OpenSession, true}}},
        {"services not built",
         state(false, true, true, true, ShellFeatures{}),
         {{B::AddImages, true}, {B::ReadCD, false}, {B::ReopenRecent, true}, {B::Export, false}, {B::Inspector, true}},
         {{A::ReadCD, false}, {A::AddImages, true}, {A::ReopenRecent, true}, {A::OpenSession, true}}},
        {"this build",
         state(false, true, true, true, desktopFeatures()),
         {{B::AddImages, true}, {B::ReadCD, true}, {B::ReopenRecent, true}, {B::Export, true}, {B::Inspector, true}},
         {{A::ReadCD, true}, {A::AddImages, true}, {A::ReopenRecent, true}, {A::OpenSession, true}}},
    };
    for (const Row& row : rows) {
        for (const auto& [button, enabled] : row.toolbar)
            EXPECT_EQ(WindowRules::toolbarEnabled(button, row.state), enabled)
                << row.name << " toolbar " << static_cast<int>(button);
        for (const auto& [action, enabled] : row.start)
            EXPECT_EQ(WindowRules::startActionEnabled(action, row.state), enabled)
                << row.name << " start " << static_cast<int>(action);
    }
}

TEST(WindowRules, Title)
{
    struct Row {
        std::optional<QString> session;
        bool dirty;
        QString title;
    };
    const Row rows[] = {
        {std::nullopt, false, "Tapegrove"},
        {std::nullopt, true, "Tapegrove"},
        {"/home/u/Banda.vssession", false, "Banda"},
        {"/home/u/Banda.vssession", true, "Banda — editada"},
        {"/home/u/Banda.ao.vivo.vssession", false, "Banda.ao.vivo"},
        {"/home/u/sem extensao", true, "sem extensao — editada"},
    };
    for (const Row& row : rows)
        EXPECT_EQ(WindowRules::windowTitle(row.session, row.dirty), row.title) << row.title.toStdString();
}

TEST(WindowRules, AboutTextIsPlainWithTheTwoCreditLines)
{
    EXPECT_EQ(WindowRules::aboutText(QStringLiteral("0.1.0")),
              QStringLiteral("Tapegrove 0.1.0\n\nRecuperação de backups Roland VS-1680.\n"
                             "LGPL-3.0-or-later. Código-fonte e licença incluídos no aplicativo."));
}

TEST(WindowRules, DropsKeepLocalFilesOnly)
{
    const QList<QUrl> urls{
        QUrl::fromLocalFile(QStringLiteral("/discos/CD.IBQ")),
        QUrl(QStringLiteral("https://example.com/CD.ibq")),
        QUrl::fromLocalFile(QStringLiteral("/discos/leia-me.txt")),
        QUrl(QStringLiteral("file://servidor/compartilhado/CD.ibq")),
        QUrl(QStringLiteral("file://localhost/discos/com%20espa%C3%A7o/CD.iso")),
        QUrl(),
    };
    EXPECT_EQ(WindowRules::droppedPaths(urls),
              (QStringList{"/discos/CD.IBQ", "/discos/leia-me.txt", QStringLiteral("/discos/com espaço/CD.iso")}));
}

TEST(WindowRules, ColumnsOpenAtTheirIdealWidths)
{
    EXPECT_EQ(WindowRules::columnSizes(1320, true), (QList<int>{210, 840, 270}));
    EXPECT_EQ(WindowRules::columnSizes(1320, false), (QList<int>{210, 1110, 0}));
    EXPECT_EQ(WindowRules::columnSizes(1080, true), (QList<int>{210, 600, 270}));
    EXPECT_EQ(WindowRules::columnSizes(100, true), (QList<int>{210, 0, 270}));
}

// A sheet hangs from the top of the room under the menu bar and toolbar,
// centred across it, and may take the room's whole height, no more.
TEST(WindowRules, SheetsHangInTheRoomUnderTheToolbar)
{
    struct Case {
        QRect room;
        int width;
        QRect area;
    };
    for (const Case& c : std::vector<Case>{
             {QRect(0, 64, 1080, 616), 580, QRect(250, 64, 580, 616)},
             {QRect(0, 64, 1600, 936), 560, QRect(520, 64, 560, 936)},
             {QRect(0, 64, 1081, 616), 580, QRect(250, 64, 580, 616)},
             // Narrower than the sheet: centred all the same, overhanging both sides.
             {QRect(0, 64, 500, 616), 580, QRect(-40, 64, 580, 616)},
         })
        EXPECT_EQ(WindowRules::sheetArea(c.room, c.width), c.area) << c.room.width() << " " << c.width;
}

} // namespace
} // namespace tapegrove

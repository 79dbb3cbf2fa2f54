// The sheets in the real window, at its smallest size and a large one: where
// they lie, that their buttons and texts are whole, and what the read-CD
// sheet and the start page say after a copy.
#include "cdread/cd_reader.h"
#include "ui/app_menus.h"
#include "ui/cdread/read_cd_sheet.h"
#include "ui/empty_state.h"
#include "ui/export/combine_list.h"
#include "ui/export/combine_row.h"
#include "ui/export/export_sheet.h"
#include "ui/report/log_view.h"
#include "ui/report/report_section.h"
#include "ui/sheet_test_support.h"

#include "testing/demo_backup.h"
#include "testing/model_songs.h"

#include <QCheckBox>
#include <QDir>
#include <QLabel>
#include <QLayout>
#include <QPlainTextEdit>
#include <QScrollArea>
#include <QScrollBar>
#include <QStackedWidget>
#include <QTemporaryDir>
#include <QTest>
#include <QThreadPool>

#include <algorithm>
#include <sstream>

namespace tapegrove {
namespace {

const QSize kSizes[] = {WindowRules::kMinimumSize, QSize(1600, 1000)};

QRect onScreen(const QWidget& widget)
{
    return {widget.mapToGlobal(QPoint(0, 0)), widget.size()};
}

std::string describe(QRect r)
{
    std::ostringstream out;
    out << r.x() << "," << r.y() << " " << r.width() << "×" << r.height();
    return out.str();
}

// What is wrong with the sheet's place in the window, or nothing: it lies
// under the window's menu bar and toolbar; its visible buttons lie inside it
// at their full height, each wrapped text has the height of its lines, and
// the unit of each combined song's offset is clear of the list's scroll bar.
std::string misfit(const MainWindow& window, const QDialog& sheet)
{
    const QRect room(window.centralWidget()->mapToGlobal(QPoint(0, 0)),
                     QSize(window.width(), window.centralWidget()->height()));
    const QRect area = onScreen(sheet);
    if (!room.contains(area))
        return "sheet " + describe(area) + " outside " + describe(room);
    for (const QPushButton* button : sheet.findChildren<QPushButton*>()) {
        if (!button->isVisible())
            continue;
        if (!area.contains(onScreen(*button)) || button->height() < button->sizeHint().height())
            return "button " + button->text().toStdString() + " at " + describe(onScreen(*button));
    }
    for (const QLabel* label : sheet.findChildren<QLabel*>()) {
        if (label->isVisible() && label->wordWrap() && label->height() < label->heightForWidth(label->width()))
            return "text cut: " + label->text().left(40).toStdString();
    }
    for (const CombineRow* row : sheet.findChildren<CombineRow*>()) {
        if (!row->isVisible())
            continue;
        const auto* list = sheet.findChild<CombineList*>();
        const QWidget* viewport = list->scrollArea()->viewport();
        for (const QLabel* unit : row->findChildren<QLabel*>()) {
            if (unit->text() != QStringLiteral("s"))
                continue;
            const QRect shown(unit->mapTo(viewport, QPoint(0, 0)), unit->size());
            if (shown.right() > viewport->rect().right())
                return "unit of " + row->id().toStdString() + " under the scroll bar at " + describe(shown);
        }
    }
    return {};
}

// Waits for the sheet's layout to settle into the window, else fails with what is wrong.
void expectFits(const MainWindow& window, const QDialog& sheet, const std::string& what)
{
    ASSERT_TRUE(sheet.isVisible()) << what;
    if (!testkit::waitUntil([&] { return misfit(window, sheet).empty(); }, 2000))
        ADD_FAILURE() << what << ": " << misfit(window, sheet);
}

void showAt(MainWindow& window, QSize size)
{
    window.resize(size);
    window.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
    ASSERT_TRUE(testkit::waitUntil([&] { return window.size() == size; }));
}

struct SheetsInTheWindow : ::testing::Test {
    ~SheetsInTheWindow() override { QThreadPool::globalInstance()->waitForDone(); }
    testkit::UserFolders folders;
    QTemporaryDir work;
};

// Combining from the menu, or ticked inside the sheet: the songs' list gives
// up height so that the buttons stay in the window.
TEST_F(SheetsInTheWindow, ExportSheetCombiningFitsTheWindow)
{
    const QString image = testkit::writeDemoBackup(folders.root() + QStringLiteral("/demo"));
    TapegroveApp app(desktopServices());
    MainWindow& window = app.window();
    showAt(window, kSizes[0]);
    app.model().load({image});
    ASSERT_TRUE(testkit::waitUntil([&] { return !app.model().busy(); }));
    ASSERT_EQ(app.model().choices().size(), 2u);

    for (const QSize size : kSizes) {
        const std::string at = std::to_string(size.width()) + "×" + std::to_string(size.height());
        showAt(window, size);
        window.menus().action(Command::Combine)->trigger();
        auto* sheet = qobject_cast<ExportSheet*>(window.sheet(MainWindow::Sheet::Export).dialog());
        ASSERT_TRUE(sheet);
        ASSERT_TRUE(sheet->combineList()->isVisible());
        expectFits(window, *sheet, "Combinar várias músicas… at " + at);
        sheet->cancelButton()->click();

        window.menus().action(Command::MigrateAbleton)->trigger();
        ASSERT_TRUE(sheet->isVisible());
        expectFits(window, *sheet, "Ableton Live at " + at);
        sheet->combineToggle()->click();
        ASSERT_TRUE(sheet->combineList()->isVisible());
        expectFits(window, *sheet, "Juntar ticked at " + at);
        // The list has its full height whenever the window has the room.
        if (size.height() >= 1000) {
            EXPECT_EQ(sheet->combineList()->scrollArea()->height(), CombineList::kListHeight) << at;
        }
        EXPECT_FALSE(sheet->combineList()->scrollArea()->verticalScrollBar()->isVisible())
            << "two songs need no scrolling at " << at;
        sheet->combineToggle()->click();
        expectFits(window, *sheet, "Juntar unticked at " + at);
        sheet->cancelButton()->click();
    }
    window.close();
}

// More songs than the list's area holds: it scrolls, and every row's offset
// unit stays clear of the scroll bar (see misfit), at both sizes.
TEST_F(SheetsInTheWindow, ACombineListOfManySongsScrolls)
{
    const QString image = testkit::writeDemoBackup(folders.root() + QStringLiteral("/demo"));
    TapegroveApp app(desktopServices());
    MainWindow& window = app.window();
    showAt(window, kSizes[0]);
    app.model().load({image});
    ASSERT_TRUE(testkit::waitUntil([&] { return !app.model().busy(); }));
    testkit::listNineDemoSongs(app.model());
    if (HasFatalFailure())
        return;

    for (const QSize size : kSizes) {
        const std::string at = std::to_string(size.width()) + "×" + std::to_string(size.height());
        showAt(window, size);
        window.menus().action(Command::Combine)->trigger();
        auto* sheet = qobject_cast<ExportSheet*>(window.sheet(MainWindow::Sheet::Export).dialog());
        ASSERT_TRUE(sheet);
        ASSERT_TRUE(sheet->combineList()->isVisible());
        expectFits(window, *sheet, "nine songs at " + at);
        const QScrollBar* bar = sheet->combineList()->scrollArea()->verticalScrollBar();
        EXPECT_TRUE(bar->isVisible()) << at;
        EXPECT_GT(bar->maximum(), 0) << at;
        int rows = 0;
        for (const CombineRow* row : sheet->findChildren<CombineRow*>())
            rows += row->isVisibleTo(sheet) ? 1 : 0;
        EXPECT_EQ(rows, 9) << at;
        sheet->cancelButton()->click();
    }
    window.close();
}

// The read-CD sheet takes its content's height at every opening, whatever
// the copy before left it at.
TEST_F(SheetsInTheWindow, ReadCDSheetKeepsItsHeightAfterACopy)
{
    const QString disc = testkit::writeDemoBackup(folders.root() + QStringLiteral("/demo"));
    for (const QSize size : kSizes) {
        const std::string at = std::to_string(size.width()) + "×" + std::to_string(size.height());
        const QString images = folders.root() + QStringLiteral("/imagens-%1").arg(size.width());
        // There before the first opening, so the folder line reads the same at both.
        ASSERT_TRUE(QDir().mkpath(images));
        TapegroveApp app(testkit::testDiscServices(disc, images, work.path()));
        MainWindow& window = app.window();
        showAt(window, size);
        window.run(Command::ReadCD);
        auto* sheet = qobject_cast<ReadCDSheet*>(window.sheet(MainWindow::Sheet::ReadCD).dialog());
        ASSERT_TRUE(sheet);
        // The search may not have begun when the sheet shows: wait for its disc.
        const auto discListed = [&] {
            const CDReader& reader = *app.model().cdReader();
            return !reader.scanning() && !reader.discs().empty();
        };
        ASSERT_TRUE(testkit::waitUntil(discListed));
        // What the sheet shows asks for this height at its width; the disc's
        // row and the folder's line arrive a few turns of the event loop later.
        const auto contentHeight = [&] { return sheet->layout()->totalHeightForWidth(sheet->width()); };
        const auto fitsItsContent = [&] { return sheet->height() == contentHeight(); };
        ASSERT_TRUE(testkit::waitUntil(fitsItsContent))
            << at << ": " << sheet->height() << " tall for " << contentHeight() << " of content";
        expectFits(window, *sheet, "first opening at " + at);

        testkit::copyTestDisc(app, *sheet);
        ASSERT_FALSE(app.model().choices().empty());
        expectFits(window, *sheet, "copy done at " + at);
        ASSERT_TRUE(testkit::waitUntil(fitsItsContent));
        const int done = sheet->height();
        testkit::shownButton(*sheet, QStringLiteral("Fechar"))->click();
        ASSERT_FALSE(sheet->isVisible());

        window.run(Command::ReadCD);
        ASSERT_TRUE(testkit::waitUntil(discListed));
        expectFits(window, *sheet, "second opening at " + at);
        // Not the height the copy's ending left.
        EXPECT_TRUE(testkit::waitUntil([&] { return fitsItsContent() && sheet->height() != done; }, 2000))
            << at << ": " << sheet->height() << " tall at the second opening for " << contentHeight()
            << " of content; the copy's ending was " << done;
        sheet->reject();
        window.close();
    }
}

// Every song of the disc lies in unreadable sectors: the copy ends, but no
// song opens. The sheet and the start page say so, and the log stays in reach.
TEST_F(SheetsInTheWindow, ACopyThatOpensNoSongSaysSoAndKeepsTheLog)
{
    const QString disc = testkit::writeDemoBackup(folders.root() + QStringLiteral("/demo"));
    TapegroveApp app(testkit::testDiscServices(disc, folders.root() + QStringLiteral("/imagens"), work.path(),
                                               QStringLiteral("50-1500")));
    MainWindow& window = app.window();
    showAt(window, kSizes[0]);
    window.run(Command::ReadCD);
    auto* sheet = qobject_cast<ReadCDSheet*>(window.sheet(MainWindow::Sheet::ReadCD).dialog());
    ASSERT_TRUE(sheet);
    testkit::copyTestDisc(app, *sheet);
    ASSERT_TRUE(app.model().choices().empty());
    ASSERT_FALSE(app.model().log().isEmpty());

    const auto shows = [&](const QString& wanted) {
        const auto labels = sheet->findChildren<QLabel*>();
        return std::any_of(labels.begin(), labels.end(),
                           [&](const QLabel* label) { return label->isVisible() && label->text() == wanted; });
    };
    const std::int64_t bad = app.model().cdReader()->bad();
    EXPECT_GT(bad, 0);
    EXPECT_TRUE(shows(QStringLiteral("CD lido com %1 setor(es) ilegível(is).").arg(bad)));
    EXPECT_TRUE(
        shows(QStringLiteral("Nenhuma música pôde ser aberta desta cópia. Veja o motivo no registro, em Exibir › "
                             "Relatório.")));
    expectFits(window, *sheet, "no song");

    EmptyState& start = window.emptyState();
    ASSERT_EQ(window.detailStack()->currentWidget(), &start);
    EXPECT_TRUE(start.copyNotice()->isVisible());
    EXPECT_EQ(start.copyNotice()->text(),
              QStringLiteral("Nenhuma música pôde ser aberta da cópia do CD. O registro abaixo diz por quê."));
    EXPECT_TRUE(start.logSection()->isVisible());
    EXPECT_EQ(start.log()->toPlainText(), app.model().log());

    // Closed, the copy is no longer news; the log stays, and Exibir › Relatório shows it even when empty.
    testkit::shownButton(*sheet, QStringLiteral("Fechar"))->click();
    EXPECT_FALSE(start.copyNotice()->isVisible());
    EXPECT_TRUE(start.logSection()->isVisible());
    start.clearLogButton()->click();
    EXPECT_FALSE(start.logSection()->isVisible());
    window.menus().action(Command::TabReport)->trigger();
    EXPECT_TRUE(start.logSection()->isVisible());
    EXPECT_EQ(start.log()->toPlainText(), QStringLiteral("Nenhuma operação realizada."));
    window.close();
}

} // namespace
} // namespace tapegrove

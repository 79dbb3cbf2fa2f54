/*
 * Widget tests for the start page, run on a window fixture that provides a model, temporary
 * folders, and file panels that record what they show and can be told to cancel. They check which
 * start buttons are enabled with and without CD reading, that clicks reach the model, that the
 * wrapped hint is not clipped at two window sizes, and when the log box appears and disappears.
 */
#include "ui/empty_state.h"

#include "ui/report/log_view.h"
#include "ui/report/report_section.h"
#include "ui/widget_test_support.h"

#include <QCoreApplication>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSettings>

namespace tapegrove {
namespace {

using testkit::WindowFixture;

TEST_F(WindowFixture, StartPageButtons)
{
    EmptyState page(*model, ShellFeatures::all());
    EXPECT_TRUE(page.button(StartAction::ReadCD)->isEnabled());
    EXPECT_TRUE(page.button(StartAction::AddImages)->isEnabled());
    EXPECT_FALSE(page.button(StartAction::ReopenRecent)->isEnabled()) << "no recent images";
    EXPECT_TRUE(page.button(StartAction::OpenSession)->isEnabled());

    page.button(StartAction::ReadCD)->click();
    EXPECT_TRUE(model->showReadCD());
    // Each following panel is answered with cancel, so Add images and Open session show one panel
    // each and open nothing. The check counts two panels, the second titled for the session.
    model.panels->willCancel();
    page.button(StartAction::AddImages)->click();
    model.panels->willCancel();
    page.button(StartAction::OpenSession)->click();
    ASSERT_EQ(model.panels->shown.size(), 2u);
    EXPECT_EQ(model.panels->shown[1].title, QStringLiteral("Abrir sessão"));

    // A load, even of a file that is not there, puts it on the recent list.
    model->load({folders.root() + QStringLiteral("/CD.ibq")});
    EXPECT_FALSE(page.button(StartAction::AddImages)->isEnabled()) << "busy";
    // The load finishes later; the test waits for busy to clear before checking the buttons again.
    ASSERT_TRUE(testkit::waitUntil([&] { return !model->busy(); }));
    EXPECT_TRUE(page.button(StartAction::ReopenRecent)->isEnabled());
    EXPECT_TRUE(page.button(StartAction::AddImages)->isEnabled());
}

TEST_F(WindowFixture, StartPageWithoutCDReading)
{
    // With default-constructed features CD reading is off, so Read CD is disabled while Add images
    // is not.
    EmptyState page(*model, ShellFeatures{});
    EXPECT_FALSE(page.button(StartAction::ReadCD)->isEnabled());
    EXPECT_TRUE(page.button(StartAction::AddImages)->isEnabled());
}

// The wrapped hint gets the height of all its lines, at the window's sizes.
TEST_F(WindowFixture, StartPageHintIsNotClipped)
{
    for (const QSize size : {QSize(860, 680), QSize(1320, 860)}) {
        EmptyState page(*model, ShellFeatures::all());
        page.resize(size);
        page.show();
        // Processing events lets the layout assign geometry before the heights are read.
        QCoreApplication::processEvents();
        QLabel* hint = nullptr;
        // Takes the last visible word-wrapped label. The copy notice also wraps, but it is hidden
        // when there is no copy, so it is not picked.
        for (QLabel* label : page.findChildren<QLabel*>())
            if (label->wordWrap() && label->isVisible())
                hint = label;
        ASSERT_NE(hint, nullptr);
        EXPECT_GE(hint->height(), hint->heightForWidth(hint->width())) << size.width();
    }
}

// With no song to carry the report, the start page keeps the log in reach:
// once it holds something, and whenever the report is chosen.
TEST_F(WindowFixture, StartPageShowsTheLog)
{
    EmptyState page(*model, ShellFeatures::all());
    page.resize(860, 680);
    page.show();
    EXPECT_FALSE(page.logSection()->isVisible()) << "nothing to tell yet";
    EXPECT_FALSE(page.copyNotice()->isVisible()) << "no copy";
    model->setMainTab(TapegroveModel::MainTab::Report);
    ASSERT_TRUE(page.logSection()->isVisible());
    EXPECT_EQ(page.log()->toPlainText(), QStringLiteral("Nenhuma operação realizada."));
    EXPECT_FALSE(page.clearLogButton()->isEnabled());
    model->setMainTab(TapegroveModel::MainTab::Tracks);
    EXPECT_FALSE(page.logSection()->isVisible());

    model->load({folders.root() + QStringLiteral("/CD.ibq")});
    ASSERT_TRUE(testkit::waitUntil([&] { return !model->busy(); }));
    ASSERT_FALSE(model->log().isEmpty());
    EXPECT_TRUE(page.logSection()->isVisible());
    EXPECT_EQ(page.log()->toPlainText(), model->log());
    EXPECT_TRUE(page.log()->isReadOnly());
    // Clearing empties the model log, and through logChanged and refreshLog the box hides again,
    // because Tracks is the chosen tab.
    page.clearLogButton()->click();
    EXPECT_TRUE(model->log().isEmpty());
    EXPECT_FALSE(page.logSection()->isVisible());
}

} // namespace
} // namespace tapegrove

#include "ui/song_header.h"
#include "ui/song_detail.h"

#include "testing/fake_services.h"
#include "testing/model_internals.h"
#include "testing/model_songs.h"
#include "testing/user_folders.h"
#include "ui/pill.h"
#include "ui/rename_popover.h"

#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QStackedWidget>
#include <QTabBar>
#include <QTest>
#include <QToolButton>

#include <gtest/gtest.h>

namespace tapegrove {
namespace {

using testkit::event;
using testkit::song;
using testkit::vtrack;

MusicProject recorded(const QString& id, const QString& vsName)
{
    MusicProject project = song(id, {vtrack(1, 1, {}), vtrack(2, 1, {})});
    project.vsName = vsName;
    project.name = vsName;
    return project;
}

QStringList shownPills(const SongHeader& header)
{
    QStringList texts;
    for (const Pill* pill : header.pills()) {
        if (!pill->isHidden())
            texts.append(pill->text());
    }
    return texts;
}

struct HeaderTest : ::testing::Test {
    HeaderTest()
    {
        testkit::listAndSelect(*model, {recorded("a", "BALADA"), recorded("b", "ROCK")}, QStringLiteral("a"));
        detail.resize(900, 400);
        detail.show();
    }

    const MusicProject& project(int index) const { return model->choices()[static_cast<std::size_t>(index)].project; }
    RenamePopover& popover() const { return detail.header().popover(); }

    testkit::UserFolders folders;
    testkit::FakeModel model;
    SongDetail detail{*model};
};

TEST_F(HeaderTest, NamePillsAndIntegrity)
{
    SongHeader& header = detail.header();
    EXPECT_EQ(header.nameLabel()->text(), QStringLiteral("BALADA"));
    EXPECT_TRUE(header.recorderLabel()->isHidden());
    EXPECT_EQ(shownPills(header), (QStringList{"MT1", "44 kHz", "2 V-Tracks"}));
    EXPECT_EQ(header.integrityButton()->text(), QString::fromUtf8("Backup íntegro"));

    model->renameSong(QStringLiteral("a"), QStringLiteral("Balada final"));
    EXPECT_EQ(header.nameLabel()->text(), QStringLiteral("Balada final"));
    EXPECT_FALSE(header.recorderLabel()->isHidden());
    EXPECT_EQ(header.recorderLabel()->text(), QStringLiteral("VS: BALADA"));

    testkit::internals(*model).selectedSong().setDamage(
        {{QStringLiteral("x"), {{0, 10}}}, {QStringLiteral("y"), {{5, 9}}}});
    EXPECT_EQ(header.integrityButton()->text(), QStringLiteral("2 aviso(s)"));

    model->setSelectedProject(QStringLiteral("b"));
    EXPECT_EQ(header.nameLabel()->text(), QStringLiteral("ROCK"));
}

TEST_F(HeaderTest, TabsFollowTheModelAndTheIntegrityButtonOpensTheReport)
{
    SongHeader& header = detail.header();
    EXPECT_EQ(header.tabs()->tabText(1), QStringLiteral("Cenas (0)"));
    header.tabs()->setCurrentIndex(3);
    EXPECT_EQ(model->mainTab(), TapegroveModel::MainTab::Mixer);
    EXPECT_EQ(detail.pages()->currentWidget(), detail.page(TapegroveModel::MainTab::Mixer));
    header.integrityButton()->click();
    EXPECT_EQ(model->mainTab(), TapegroveModel::MainTab::Report);
    EXPECT_EQ(header.tabs()->currentIndex(), 2);
    EXPECT_EQ(detail.pages()->currentWidget(), detail.page(TapegroveModel::MainTab::Report));
    model->setMainTab(TapegroveModel::MainTab::Tracks);
    EXPECT_EQ(header.tabs()->currentIndex(), 0);

    auto* tracks = new QLabel(QStringLiteral("pistas"));
    detail.setTabPage(TapegroveModel::MainTab::Tracks, tracks);
    EXPECT_EQ(detail.pages()->currentWidget(), tracks);
}

TEST_F(HeaderTest, RenameReturnCommitsAndClosesThePopover)
{
    detail.header().renameButton()->click();
    ASSERT_TRUE(model->renamingSong());
    ASSERT_TRUE(popover().isVisible());
    EXPECT_EQ(popover().titleLabel()->text(), QString::fromUtf8("Nome da música"));
    EXPECT_EQ(popover().detailLabel()->text(), QStringLiteral("No VS: BALADA"));
    EXPECT_EQ(popover().field()->text(), QString()); // never renamed: empty with the recorder's name
    EXPECT_EQ(popover().field()->placeholderText(), QStringLiteral("BALADA"));

    QTest::keyClicks(popover().field(), QStringLiteral("  Balada final "));
    QTest::keyClick(popover().field(), Qt::Key_Return);
    EXPECT_EQ(project(0).name, QStringLiteral("Balada final"));
    EXPECT_FALSE(model->renamingSong());
    EXPECT_FALSE(popover().isVisible());

    // A renamed song opens with its name.
    model->setRenamingSong(true);
    EXPECT_EQ(popover().field()->text(), QStringLiteral("Balada final"));
}

TEST_F(HeaderTest, EscapeCancelsAndReopeningForgetsTheTypedText)
{
    model->setRenamingSong(true);
    QTest::keyClicks(popover().field(), QStringLiteral("Rascunho"));
    QTest::keyClick(popover().field(), Qt::Key_Escape);
    EXPECT_FALSE(popover().isVisible());
    EXPECT_FALSE(model->renamingSong());
    EXPECT_EQ(project(0).name, QStringLiteral("BALADA"));

    model->setRenamingSong(true);
    EXPECT_EQ(popover().field()->text(), QString());
    popover().hide(); // a click outside
    EXPECT_FALSE(model->renamingSong());
    EXPECT_EQ(project(0).name, QStringLiteral("BALADA"));
}

TEST_F(HeaderTest, EmptyBlankOrRestoredNamesGiveTheRecordersNameBack)
{
    const auto renameThenEnter = [&](const QString& typed, bool restore) {
        model->renameSong(QStringLiteral("a"), QStringLiteral("Outro"));
        model->setRenamingSong(true);
        popover().field()->setText(typed);
        if (restore)
            popover().restoreButton()->click();
        else
            popover().okButton()->click();
        EXPECT_FALSE(model->renamingSong());
        EXPECT_EQ(project(0).name, QStringLiteral("BALADA")) << typed.toStdString();
        EXPECT_TRUE(detail.header().recorderLabel()->isHidden());
    };
    renameThenEnter(QString(), false);
    renameThenEnter(QStringLiteral("   "), false);
    renameThenEnter(QStringLiteral("BALADA"), false);
    renameThenEnter(QStringLiteral("Qualquer"), true);
}

TEST_F(HeaderTest, TheNameGoesToTheSongThePopoverWasOpenedFor)
{
    model->setRenamingSong(true);
    popover().field()->setText(QStringLiteral("Para a primeira"));
    model->setSelectedProject(QStringLiteral("b"));
    popover().okButton()->click();
    EXPECT_EQ(project(0).name, QStringLiteral("Para a primeira"));
    EXPECT_EQ(project(1).name, QStringLiteral("ROCK"));
}

// A narrow detail column cuts the song's name first, then the capsules;
// the tab picker keeps every tab whole at its own size.
TEST_F(HeaderTest, NarrowColumnsCutTheNameAndCapsulesNeverTheTabs)
{
    model->renameSong(QStringLiteral("a"),
                      QString::fromUtf8("Balada gravada no ensaio de sábado com o nome mais comprido do mundo"));
    SongHeader& header = detail.header();
    const QTabBar* tabs = header.tabs();
    const auto cut = [](const QLabel* label) { return label->width() < label->sizeHint().width(); };
    struct Case {
        int width;
        bool nameCut;
        bool pillsCut;
    };
    const int smallest = header.minimumSizeHint().width() + 32;
    for (const Case c : {Case{1500, false, false}, Case{760, true, false}, Case{smallest, true, true}}) {
        detail.resize(c.width, 400);
        QTest::qWait(1);
        const std::string at = std::to_string(c.width) + " points";
        EXPECT_EQ(tabs->size(), tabs->sizeHint()) << at;
        for (int i = 0; i < tabs->count(); ++i)
            EXPECT_TRUE(tabs->rect().contains(tabs->tabRect(i))) << at << ": " << tabs->tabText(i).toStdString();
        for (const QToolButton* arrow : tabs->findChildren<QToolButton*>())
            EXPECT_FALSE(arrow->isVisible()) << at << ": no scroll arrows";
        EXPECT_LE(tabs->geometry().right(), header.contentsRect().right()) << at;
        EXPECT_EQ(cut(header.nameLabel()), c.nameCut) << at;
        bool pillCut = false;
        for (const Pill* pill : header.pills())
            pillCut = pillCut || (pill->isVisible() && cut(pill));
        EXPECT_EQ(pillCut, c.pillsCut) << at;
        EXPECT_EQ(header.integrityButton()->width(), header.integrityButton()->sizeHint().width()) << at;
    }
}

// At its narrowest a capsule still shows its first three characters whole,
// and given its preferred width it shows the whole text.
TEST(PillTest, AtItsNarrowestACapsuleKeepsItsFirstThreeCharacters)
{
    const struct {
        const char* text;
        const char* narrowest;
    } cases[] = {
        {"MT1", "MT1"}, {"44 kHz", "44 \u2026"}, {"96 BPM \u00b7 4/4", "96 \u2026"}, {"5 V-Tracks", "5 V\u2026"},
        {"ab", "ab"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        Pill pill;
        pill.setText(QString::fromUtf8(c.text));
        pill.resize(pill.minimumSizeHint());
        EXPECT_EQ(pill.shownText(), QString::fromUtf8(c.narrowest));
        pill.resize(pill.sizeHint());
        EXPECT_EQ(pill.shownText(), QString::fromUtf8(c.text));
    }
}

struct PopoverTest : ::testing::Test {
    PopoverTest()
    {
        popover.present(
            {QStringLiteral("Título"), QStringLiteral("Detalhe"), QStringLiteral("Padrão"), QString()},
            [this](const QString& text) { results.append(text); }, nullptr);
    }

    RenamePopover popover;
    QStringList results;
};

TEST_F(PopoverTest, ConfirmationsReachDoneOnceEach)
{
    EXPECT_EQ(popover.field()->text(), QString());
    EXPECT_EQ(popover.field()->placeholderText(), QStringLiteral("Padrão"));
    popover.okButton()->click();
    QTest::keyClicks(popover.field(), QStringLiteral("  com brancos  "));
    QTest::keyClick(popover.field(), Qt::Key_Return);
    popover.restoreButton()->setFocus();
    QTest::keyClick(popover.restoreButton(), Qt::Key_Return); // "OK" answers Return anywhere
    popover.restoreButton()->click();
    EXPECT_EQ(results, (QStringList{QString(), "  com brancos  ", "  com brancos  ", QString()}));
}

} // namespace
} // namespace tapegrove

/*
 * Tests ScenesTab over a FakeModel with one selected song, s-0, of ten tracks, each with one take
 * on V-Track 1. Track 1 is named, and tracks 1-1 and 2-1 form a group with colour 4. Each test
 * stores scenes through SelectedSong, builds the tab with makeTab, then checks the notice, card
 * looks, detail panel and model state after clicks and model changes. The fixture destroys the tab
 * before waiting on the global thread pool, so export work ends while the model and folders still
 * exist.
 */
#include "ui/scenes/scenes_tab.h"

#include "model/group_colors.h"
#include "testing/fake_services.h"
#include "testing/model_internals.h"
#include "testing/model_songs.h"
#include "testing/user_folders.h"
#include "ui/report/report_tab.h"
#include "ui/scenes/scene_card.h"
#include "ui/scenes/scene_detail.h"
#include "ui/song_detail.h"
#include "ui/widget_test_support.h"

#include <QLabel>
#include <QPushButton>
#include <QStackedWidget>
#include <QTemporaryDir>
#include <QTest>
#include <QThreadPool>

#include <gtest/gtest.h>

namespace tapegrove {
namespace {

using testkit::event;
using testkit::song;
using testkit::vtrack;

// Builds a scene from its index and its sixteen V-Track choices; lastUsed is false unless given.
MixScene scene(int index, std::array<int, 16> vtracks, bool lastUsed = false)
{
    MixScene value;
    value.index = index;
    value.vtracks = vtracks;
    value.lastUsed = lastUsed;
    return value;
}

// Every track points at V-Track 1, which tracks 1-10 have.
MixScene full(int index)
{
    return scene(index, {1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1});
}

// Tracks 1-4 on V-Track 1, tracks 5-10 on V-Track 2 (absent), 11-16 without audio.
MixScene mostlyEmpty(int index)
{
    // Marked as last used, which the card's tooltip reports, and only tracks 1 to 4 reach audio.
    return scene(index, {1, 1, 1, 1, 2, 2, 2, 2, 2, 2, 1, 1, 1, 1, 1, 1}, true);
}

struct ScenesTabTest : ::testing::Test {
    ScenesTabTest()
    {
        std::vector<AudioTrack> tracks;
        // Take names are zero padded to four digits: t = 3 gives TAKE0003.
        for (int t = 1; t <= 10; ++t)
            tracks.push_back(
                vtrack(t, 1, {event(0, 44100, 0, QStringLiteral("TAKE%1").arg(t, 4, 10, QLatin1Char('0')))}));
        // Index 0 is track 1 on V-Track 1; this name appears as the first chip's accessible name
        // when its scene is shown.
        tracks[0].name = QStringLiteral("Bumbo");
        testkit::listAndSelect(*model, {song(QStringLiteral("s-0"), tracks)}, QStringLiteral("s-0"));
        TrackGroup drums;
        drums.id = QStringLiteral("1-1,2-1");
        drums.trackIDs = {QStringLiteral("1-1"), QStringLiteral("2-1")};
        drums.colorIndex = 4;
        selected().setGroups({drums});
    }
    ~ScenesTabTest() override
    {
        // The tab goes first, while the model it refers to is still alive, and only then does the
        // test wait for background jobs.
        tab.reset();
        QThreadPool::globalInstance()->waitForDone();
    }

    SelectedSong& selected() { return testkit::internals(*model).selectedSong(); }
    // Each call replaces any earlier tab, so a test can change the model before the tab is built.
    ScenesTab& makeTab()
    {
        tab = std::make_unique<ScenesTab>(*model);
        return *tab;
    }
    QStringList cardTitles() const
    {
        QStringList titles;
        for (SceneCard* card : tab->cards())
            titles.append(card->look().title);
        return titles;
    }

    testkit::UserFolders folders;
    testkit::FakeModel model;
    std::unique_ptr<ScenesTab> tab;
};

TEST_F(ScenesTabTest, WithoutStoredScenesShowsTheNotice)
{
    ScenesTab& view = makeTab();
    EXPECT_FALSE(view.notice()->isHidden());
    EXPECT_EQ(view.notice()->text(),
              QStringLiteral("Nenhuma cena gravada nesta música — só o mix de quando foi salva."));
    EXPECT_TRUE(view.cards().empty());
    EXPECT_TRUE(view.detail()->isHidden());

    // Scene 0 alone is titled as the mix at saving, and the notice still shows since no other
    // scene is stored.
    selected().setScenes({full(0)});
    EXPECT_FALSE(view.notice()->isHidden());
    ASSERT_EQ(view.cards().size(), 1u);
    EXPECT_EQ(view.cards()[0]->look().title, QStringLiteral("Mix ao salvar"));
    EXPECT_EQ(view.cards()[0]->toolTip(), QStringLiteral("Como o mixer estava quando a música foi salva"));

    // A second scene hides the notice, and the titles follow the list order.
    selected().setScenes({full(0), full(1)});
    EXPECT_TRUE(view.notice()->isHidden());
    EXPECT_EQ(cardTitles(), (QStringList{"Mix ao salvar", "Cena 1"}));
}

TEST_F(ScenesTabTest, CardsAreKeptBySceneAndFollowTheList)
{
    // Card 2 ends up sparse: tracks 1 to 4 reach V-Track 1, tracks 5 to 10 point at the absent
    // V-Track 2, and 11 to 16 have no tracks, so 4 have audio.
    selected().setScenes({full(0), full(1), mostlyEmpty(2)});
    ScenesTab& view = makeTab();
    SceneCard* first = view.card(1);
    SceneCard* second = view.card(2);
    ASSERT_TRUE(first && second);
    EXPECT_TRUE(second->look().sparse);
    EXPECT_EQ(second->look().count, QStringLiteral("4 V-Track(s) com áudio"));
    // Cell 0 is track 1, in the drums group, so it takes colour 4; track 3 is ungrouped and shows
    // groupColor(0).
    EXPECT_EQ(second->look().cells[0].color, QColor::fromRgb(groupColor(4).rgb));
    EXPECT_EQ(second->look().cells[2].color, QColor::fromRgb(groupColor(0).rgb));
    EXPECT_EQ(second->toolTip(), QStringLiteral("Cena 2 gravada no VS (a última usada) — quase toda vazia: "
                                                "provavelmente herdada de outra música"));

    // Scene 2 now plays all it points at; scene 1 is gone, scene 3 is new.
    selected().setScenes({full(0), full(2), mostlyEmpty(3)});
    EXPECT_EQ(view.card(2), second);
    EXPECT_FALSE(second->look().sparse);
    EXPECT_EQ(second->look().count, QStringLiteral("10 V-Track(s) com áudio"));
    EXPECT_EQ(view.card(1), nullptr);
    EXPECT_EQ(cardTitles(), (QStringList{"Mix ao salvar", "Cena 2", "Cena 3"}));

    // A new group colour reaches the kept card.
    TrackGroup bass;
    bass.id = QStringLiteral("3-1");
    bass.trackIDs = {QStringLiteral("3-1")};
    bass.colorIndex = 8;
    // Replacing the groups moves colour 8 onto track 3 and returns track 1 to colour 0, on the
    // same card object.
    selected().setGroups({bass});
    EXPECT_EQ(view.card(2), second);
    EXPECT_EQ(second->look().cells[2].color, QColor::fromRgb(groupColor(8).rgb));
    EXPECT_EQ(second->look().cells[0].color, QColor::fromRgb(groupColor(0).rgb));
}

TEST_F(ScenesTabTest, ClickingCardsMovesAndClearsTheActiveScene)
{
    selected().setScenes({full(0), full(1), mostlyEmpty(2)});
    ScenesTab& view = makeTab();
    // Clicking a card sets the model's active scene, and refresh then marks the card active and
    // fills the panel.
    view.card(2)->click();
    EXPECT_EQ(model->activeScene(), 2);
    EXPECT_TRUE(view.card(2)->look().active);
    EXPECT_FALSE(view.detail()->isHidden());
    EXPECT_EQ(view.detail()->title()->text(), QStringLiteral("Cena 2"));
    EXPECT_EQ(view.detail()->missing()->text(),
              QStringLiteral("Cena quase toda vazia — provavelmente herdada de outra música. Sem áudio nesta cena: "
                             "P5·V2  P6·V2  P7·V2  P8·V2  P9·V2  P10·V2"));
    // Scene 2 has audio on four tracks, so the panel shows four chips.
    ASSERT_EQ(view.detail()->chips().size(), 4u);
    QWidget* firstChip = view.detail()->chips()[0];

    view.card(1)->click();
    EXPECT_EQ(model->activeScene(), 1);
    EXPECT_FALSE(view.card(2)->look().active);
    EXPECT_EQ(view.detail()->title()->text(), QStringLiteral("Cena 1"));
    EXPECT_TRUE(view.detail()->missing()->isHidden());
    ASSERT_EQ(view.detail()->chips().size(), 10u);
    // Scene 1 has ten chips, and the first chip is the same widget as before, so the panel reuses
    // chips between scenes.
    EXPECT_EQ(view.detail()->chips()[0], firstChip);
    EXPECT_EQ(view.detail()->chips()[0]->accessibleName(), QStringLiteral("Bumbo"));
    EXPECT_EQ(view.detail()->chips()[1]->accessibleName(), QStringLiteral("P02 · V01"));

    // A second click on the active card clears the active scene and hides the panel.
    view.card(1)->click();
    EXPECT_EQ(model->activeScene(), std::nullopt);
    EXPECT_TRUE(view.detail()->isHidden());

    // The tracks toolbar and the model move it too.
    model->setActiveScene(0);
    EXPECT_EQ(view.detail()->title()->text(), QStringLiteral("Mix ao salvar"));
    EXPECT_TRUE(view.card(0)->look().active);
}

TEST_F(ScenesTabTest, DetailActionsGoThroughTheModel)
{
    selected().setScenes({full(0), mostlyEmpty(1)});
    model->setActiveScene(1);
    ScenesTab& view = makeTab();
    SceneDetail& detail = *view.detail();

    // Marking selects the tracks of scene 1 that reach audio, which are tracks 1 to 4 on V-Track
    // 1.
    detail.markButton()->click();
    EXPECT_EQ(model->selectedTracks(), (IdSet{"1-1", "2-1", "3-1", "4-1"}));

    detail.listenButton()->click();
    // Listening sends the fake player one request naming the song and the scene.
    EXPECT_EQ(model.player->requests, QStringList{"SONG s-0 · Cena 1"});

    model->setMainTab(TapegroveModel::MainTab::Scenes);
    // Showing in tracks switches the main tab but keeps the active scene.
    detail.showInTracksButton()->click();
    EXPECT_EQ(model->mainTab(), TapegroveModel::MainTab::Tracks);
    EXPECT_EQ(model->activeScene(), 1);
}

TEST_F(ScenesTabTest, WhileBusyOnlyListeningAndExportingAreOff)
{
    selected().setScenes({full(0), full(1)});
    model->setActiveScene(1);
    ScenesTab& view = makeTab();
    SceneDetail& detail = *view.detail();
    // While the model is busy, only listening and exporting turn off; marking, the tracks tab and
    // card clicks keep working.
    testkit::internals(*model).jobStatus().setBusy(true);
    EXPECT_FALSE(detail.listenButton()->isEnabled());
    EXPECT_FALSE(detail.exportButton()->isEnabled());
    EXPECT_TRUE(detail.markButton()->isEnabled());
    EXPECT_TRUE(detail.showInTracksButton()->isEnabled());
    detail.markButton()->click();
    EXPECT_EQ(model->selectedTracks().size(), 10u);
    model->setMainTab(TapegroveModel::MainTab::Scenes);
    detail.showInTracksButton()->click();
    EXPECT_EQ(model->mainTab(), TapegroveModel::MainTab::Tracks);
    view.card(0)->click();
    EXPECT_EQ(model->activeScene(), 0);
    view.card(0)->click();
    EXPECT_EQ(model->activeScene(), std::nullopt);

    // Once busy ends, the panel of the active scene enables listening and exporting again.
    model->setActiveScene(1);
    testkit::internals(*model).jobStatus().setBusy(false);
    EXPECT_TRUE(detail.listenButton()->isEnabled());
    EXPECT_TRUE(detail.exportButton()->isEnabled());
}

TEST_F(ScenesTabTest, SceneWithoutAudioOnlyOffersTheTracksTab)
{
    // A song without any audio: every track the scene names is empty.
    testkit::listAndSelect(*model, {song(QStringLiteral("s-1"), {})}, QStringLiteral("s-1"));
    selected().setScenes({full(0), full(1)});
    model->setActiveScene(1);
    ScenesTab& view = makeTab();
    const SceneCard& card = *view.card(1);
    // With nothing present, the count is 0, the card is not sparse and every cell is empty.
    EXPECT_EQ(card.look().count, QStringLiteral("0 V-Track(s) com áudio"));
    EXPECT_FALSE(card.look().sparse);
    for (const SceneRules::Cell& cell : card.look().cells)
        EXPECT_EQ(cell.fill, SceneRules::Cell::Fill::Empty);
    SceneDetail& detail = *view.detail();
    EXPECT_TRUE(detail.missing()->isHidden());
    EXPECT_TRUE(detail.chips().empty());
    // Only the way to the tracks tab stays available.
    EXPECT_FALSE(detail.listenButton()->isEnabled());
    EXPECT_FALSE(detail.markButton()->isEnabled());
    EXPECT_FALSE(detail.exportButton()->isEnabled());
    EXPECT_TRUE(detail.showInTracksButton()->isEnabled());
}

TEST_F(ScenesTabTest, ExportAsksForTheFolderFirstAndStopsWhenCancelled)
{
    selected().setScenes({full(0), full(1)});
    model->setActiveScene(1);
    ScenesTab& view = makeTab();
    ASSERT_EQ(model->destination(), std::nullopt);

    // A cancelled folder panel leaves no destination, no running job and an empty log.
    model.panels->willCancel();
    view.detail()->exportButton()->click();
    ASSERT_EQ(model.panels->shown.size(), 1u);
    EXPECT_EQ(model.panels->shown[0].title, QStringLiteral("Pasta dos WAVs"));
    EXPECT_EQ(model->destination(), std::nullopt);
    EXPECT_FALSE(model->busy());
    EXPECT_TRUE(model->log().isEmpty());

    QTemporaryDir folder;
    // Choosing a folder stores it as the destination and starts an export that runs in the
    // background until busy clears.
    model.panels->willChoose({folder.path()});
    view.detail()->exportButton()->click();
    EXPECT_EQ(model->destination(), folder.path());
    EXPECT_TRUE(model->busy());
    QTRY_VERIFY_WITH_TIMEOUT(!model->busy(), 20000);
    EXPECT_TRUE(model->log().contains(QStringLiteral("Cenas — "))) << model->log().toStdString();

    // With a folder chosen, no panel.
    view.detail()->exportButton()->click();
    // The count stays at two: with a destination stored, the third export shows no panel.
    EXPECT_EQ(model.panels->shown.size(), 2u);
    QTRY_VERIFY_WITH_TIMEOUT(!model->busy(), 20000);
}

using TabsInWindow = testkit::WindowFixture;

TEST_F(TabsInWindow, SongDetailShowsTheScenesAndReportTabs)
{
    // The window fixture builds the whole window over two songs to check that the song detail
    // hosts the scenes and report pages.
    listTwoSongs();
    window = makeWindow();
    auto* detail = qobject_cast<SongDetail*>(window->songPane());
    ASSERT_NE(detail, nullptr);
    EXPECT_NE(qobject_cast<ScenesTab*>(detail->page(TapegroveModel::MainTab::Scenes)), nullptr);
    EXPECT_NE(qobject_cast<ReportTab*>(detail->page(TapegroveModel::MainTab::Report)), nullptr);
    // Changing the model's main tab switches the detail's stacked page to the matching widget.
    model->setMainTab(TapegroveModel::MainTab::Report);
    EXPECT_EQ(detail->pages()->currentWidget(), detail->page(TapegroveModel::MainTab::Report));
}

} // namespace
} // namespace tapegrove

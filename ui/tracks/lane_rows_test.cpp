/*
 * Widget tests for GroupLaneRow and TrackLaneRow on the TracksFixture song. Each test calls
 * refresh with a LaneRowContext, sometimes clicks with QTest, and then checks titles, tooltips,
 * icon visibility, lane contents, menu entries and the changes made to the model. A row reads the
 * model only when refresh is called, so the tests call refresh again after each model change
 * before checking the row. The helpers read menus by their visible text.
 */
#include "ui/tracks/group_lane_row.h"
#include "ui/tracks/track_lane_row.h"

#include "model/grouping.h"
#include "playback/track_wave.h"
#include "ui/timeline/lane_canvas.h"
#include "ui/tracks/check_box.h"
#include "ui/tracks/tracks_test_song.h"

#include <QLabel>
#include <QMenu>
#include <QTest>
#include <QToolButton>

namespace tapegrove {
namespace {

// Separators are written as "—", so a whole menu layout can be compared as one string list.
QStringList titles(const QMenu& menu)
{
    QStringList made;
    for (const QAction* action : menu.actions())
        made << (action->isSeparator() ? QStringLiteral("—") : action->text());
    return made;
}

// Returns the first action whose text matches, or nullptr when there is none.
QAction* action(const QMenu& menu, const QString& text)
{
    for (QAction* entry : menu.actions()) {
        if (entry->text() == text)
            return entry;
    }
    return nullptr;
}

struct LaneRowsTest : testkit::TracksFixture {
    LaneRowContext context(std::optional<IdSet> scene = std::nullopt) const
    {
        // The window covers samples 0 to 245000. The 500 is the lane width that the group test
        // reads back from row.lane().width().
        return LaneRowContext{&model->choice()->project, {0, 245000}, 20, 500, std::move(scene)};
    }
};

TEST_F(LaneRowsTest, GroupRowShowsItsVTracksMarkAndSigns)
{
    GroupLaneRow row(*model);
    row.refresh(groupOf("g1"), context());
    row.resize(740, 30);
    row.show();
    EXPECT_EQ(row.title(), Grouping::displayName(groupOf("g1"), model->choice()->project));
    // Group g1 holds two V-Tracks that together span 0–60 s.
    EXPECT_EQ(row.detail(), QStringLiteral("2 V-Tracks · 0:00–1:00"));
    EXPECT_TRUE(row.titleBold());
    EXPECT_EQ(row.height(), 30);
    EXPECT_EQ(row.lane().width(), 500);
    // g1 has damage and one simultaneous pass, so both of its signs show with their help texts.
    EXPECT_FALSE(row.damageIcon().isHidden());
    EXPECT_EQ(row.damageIcon().toolTip(), QStringLiteral("Uma ou mais pistas deste grupo têm trechos danificados"));
    EXPECT_EQ(row.linkIcon().toolTip(), QStringLiteral("1 passada(s) gravada(s) ao mesmo tempo em várias pistas"));
    EXPECT_EQ(row.expandButton().toolTip(), QStringLiteral("Mostrar as pistas do grupo"));
    EXPECT_EQ(row.playButton().toolTip(), QStringLiteral("Ouvir o grupo inteiro somado"));
    // 0.07 is the group background when the group is not inspected.
    EXPECT_DOUBLE_EQ(row.backgroundOpacity(), 0.07);

    // Collapsed: blocks of both V-Tracks, their damage, no waves yet.
    EXPECT_FALSE(row.lane().outlineOnly());
    EXPECT_EQ(row.lane().tracks().size(), 2u);
    EXPECT_EQ(row.lane().damage(), (std::vector<DamageRange>{{10000, 12000}}));
    EXPECT_TRUE(row.lane().waves().empty());
    // A wave arriving for one of them joins the lane.
    testkit::internals(*model).previews().setWave(QStringLiteral("2-1"), TrackWave{0, {9, 9, 9}});
    row.refresh(groupOf("g1"), context());
    EXPECT_EQ(row.lane().waves(), (std::vector<TrackWave>{TrackWave{0, {9, 9, 9}}}));

    // The single group has neither sign.
    GroupLaneRow single(*model);
    // g3 is a one-V-Track group without damage or passes, so both icons stay hidden.
    single.refresh(groupOf("g3"), context());
    EXPECT_TRUE(single.damageIcon().isHidden());
    EXPECT_TRUE(single.linkIcon().isHidden());
    EXPECT_EQ(single.detail(), QStringLiteral("1 V-Track · 0:12–4:05"));
}

// The damage mark is a red triangle whose "!" is cut out of it, not a red
// triangle alone; the "!" on whole pixels is checked with the symbol itself.
TEST_F(LaneRowsTest, DamageMarkKeepsItsExclamationClear)
{
    GroupLaneRow row(*model);
    row.refresh(groupOf("g1"), context());
    // The icon is drawn at 12×12 pixels, and the checks read single pixels from it.
    const QImage mark = row.damageIcon().pixmap().toImage();
    ASSERT_EQ(mark.size(), QSize(12, 12));
    // Pixel (3, 9) lies low and to the left, inside the triangle's body, which must be opaque and
    // clearly red.
    const QColor body = mark.pixelColor(3, 9); // the triangle left of the "!"
    EXPECT_EQ(body.alpha(), 255);
    EXPECT_GT(body.red(), 200);
    EXPECT_LT(body.green(), 100);
    // Halfway down, the bar of the "!": one clear column between red ones,
    // with nothing half-tinted between the triangle's edges.
    QString across;
    // Row 6 is written as one character per pixel: '#' for opaque, '.' for fully clear, '~' for
    // anything partly clear.
    for (int x = 0; x < mark.width(); ++x) {
        const int alpha = mark.pixelColor(x, 6).alpha();
        across += alpha == 255 ? QLatin1Char('#') : alpha == 0 ? QLatin1Char('.') : QLatin1Char('~');
    }
    // Only the stretch from the first to the last opaque pixel is checked, so the clear margins
    // outside the triangle are ignored.
    const qsizetype first = across.indexOf(QLatin1Char('#'));
    const QString inside = across.mid(first, across.lastIndexOf(QLatin1Char('#')) - first + 1);
    // Exactly one clear pixel inside is the "!" bar. Any '~' would mean an anti-aliased edge
    // inside the triangle.
    EXPECT_EQ(inside.count(QLatin1Char('.')), 1) << across.toStdString();
    EXPECT_FALSE(inside.contains(QLatin1Char('~'))) << across.toStdString();
}

TEST_F(LaneRowsTest, GroupRowMarksExpandsAndInspects)
{
    GroupLaneRow row(*model);
    const auto refresh = [&] { row.refresh(groupOf("g1"), context()); };
    refresh();
    row.resize(740, 30);
    row.show();
    EXPECT_EQ(row.checkBox().mark(), CheckMark::Off);
    // One of g1's two V-Tracks is marked, so the group shows Mixed.
    model->setSelectedTracks({"2-1"});
    refresh();
    EXPECT_EQ(row.checkBox().mark(), CheckMark::Mixed);
    // Partly marked: a click marks every shown V-Track; a second unmarks them.
    QTest::mouseClick(&row.checkBox(), Qt::LeftButton);
    EXPECT_EQ(model->selectedTracks(), (IdSet{"1-1", "2-1"}));
    refresh();
    EXPECT_EQ(row.checkBox().mark(), CheckMark::On);
    QTest::mouseClick(&row.checkBox(), Qt::LeftButton);
    EXPECT_TRUE(model->selectedTracks().empty());

    // The expand button toggles g1 in the model's expanded set.
    QTest::mouseClick(&row.expandButton(), Qt::LeftButton);
    EXPECT_EQ(model->expanded(), (IdSet{"g1"}));
    refresh();
    EXPECT_EQ(row.expandButton().toolTip(), QStringLiteral("Fechar o grupo"));
    // Expanded: only the bars of the shown V-Tracks.
    EXPECT_TRUE(row.lane().outlineOnly());
    EXPECT_TRUE(row.lane().tracks().empty());
    EXPECT_TRUE(row.lane().damage().empty());
    QTest::mouseClick(&row.expandButton(), Qt::LeftButton);
    EXPECT_TRUE(model->expanded().empty());

    // A click on the lane inspects the group.
    QTest::mouseClick(&row.lane(), Qt::LeftButton, {}, QPoint(40, 15));
    EXPECT_EQ(model->inspected(), InspectedItem::group("g1"));
    refresh();
    EXPECT_DOUBLE_EQ(row.backgroundOpacity(), 0.22);

    QTest::mouseClick(&row.playButton(), Qt::LeftButton);
    // The play button sends exactly one request to the fixture's player.
    EXPECT_EQ(model.player->requests.size(), 1);
}

TEST_F(LaneRowsTest, PlayButtonsWaitForAnIdleModelButTheMenusDoNot)
{
    // A busy job status disables both play buttons but leaves the listen items in the menus
    // enabled.
    testkit::internals(*model).jobStatus().setBusy(true);
    GroupLaneRow group(*model);
    group.refresh(groupOf("g1"), context());
    TrackLaneRow track(*model);
    track.refresh(this->track("1-1"), groupOf("g1"), context());
    EXPECT_FALSE(group.playButton().isEnabled());
    EXPECT_FALSE(track.playButton().isEnabled());
    const auto groupMenu = group.contextMenu();
    EXPECT_TRUE(action(*groupMenu, "Ouvir o grupo")->isEnabled());
    const auto trackMenu = track.contextMenu();
    EXPECT_TRUE(action(*trackMenu, "Ouvir só esta pista")->isEnabled());
    // Triggering the menu item while busy still reaches the player.
    action(*trackMenu, "Ouvir só esta pista")->trigger();
    EXPECT_EQ(model.player->requests.size(), 1);
    // The button becomes enabled again only after a refresh once the model is idle.
    testkit::internals(*model).jobStatus().setBusy(false);
    group.refresh(groupOf("g1"), context());
    EXPECT_TRUE(group.playButton().isEnabled());
}

TEST_F(LaneRowsTest, GroupMenuMergesSplitsAndRenamesThroughTheInspector)
{
    GroupLaneRow row(*model);
    row.refresh(groupOf("g1"), context());
    // The inspector starts hidden, so the rename item has to show it.
    model->setShowInspector(false);
    const auto menu = row.contextMenu();
    EXPECT_EQ(titles(*menu),
              QStringList({"Ouvir o grupo", "Renomear o grupo…", "Juntar com", "Separar todas as pistas"}));
    EXPECT_TRUE(action(*menu, "Separar todas as pistas")->isEnabled());
    QMenu* merge = action(*menu, "Juntar com")->menu();
    ASSERT_TRUE(merge);
    // Every other group, the hidden tiny one included.
    EXPECT_EQ(merge->actions().size(), 2);
    // Renaming is done in the inspector: the item inspects g1 and opens the inspector, and asks
    // for no name here.
    action(*menu, "Renomear o grupo…")->trigger();
    EXPECT_EQ(model->inspected(), InspectedItem::group("g1"));
    EXPECT_TRUE(model->showInspector());

    // Merging into the first target, g3, leaves two groups and moves the inspector to g3.
    merge->actions().at(0)->trigger();
    EXPECT_EQ(model->groups().size(), 2u);
    EXPECT_EQ(model->inspected(), InspectedItem::group("g3"));

    GroupLaneRow single(*model);
    single.refresh(groupOf("g4"), context());
    // g4 has a single member, so the split item is disabled.
    EXPECT_FALSE(action(*single.contextMenu(), "Separar todas as pistas")->isEnabled());
}

TEST_F(LaneRowsTest, TrackRowShowsItsNumbersBadgeAndDamage)
{
    TrackLaneRow left(*model);
    left.refresh(track("1-1"), groupOf("g1"), context());
    EXPECT_EQ(left.title(), QStringLiteral("Pista 01 · V-Track 01"));
    EXPECT_FALSE(left.titleBold());
    // 1-1 has 60 s of audio and is the odd track of the linked pair 1/2.
    EXPECT_EQ(left.detail(), QStringLiteral("P01 · V01 · 60 s"));
    EXPECT_EQ(left.badge().text(), QStringLiteral("L"));
    EXPECT_EQ(left.badge().toolTip(), QStringLiteral("Stereo Link no VS: par 1/2"));
    EXPECT_TRUE(left.damageIcon().isHidden());
    EXPECT_TRUE(left.copyIcon().isHidden());
    EXPECT_EQ(left.height(), 42);
    EXPECT_DOUBLE_EQ(left.backgroundOpacity(), 0);

    TrackLaneRow right(*model);
    // A copy of the group lists 2-1 as copied, so the copy icon shows without changing the model.
    TrackGroup copied = groupOf("g1");
    copied.copiedTrackIDs = {"2-1"};
    right.refresh(track("2-1"), copied, context());
    // 2-1 spans more than 50 s, but the gap between its events is not counted.
    EXPECT_EQ(right.detail(), QStringLiteral("P02 · V01 · 50 s")); // the gap is not counted
    EXPECT_EQ(right.badge().text(), QStringLiteral("R"));
    EXPECT_FALSE(right.copyIcon().isHidden());
    EXPECT_EQ(right.copyIcon().toolTip(), QStringLiteral("Mesmos takes de outra pista"));
    EXPECT_TRUE(right.damageIcon().toolTip().startsWith(QStringLiteral("Trechos danificados (saem em silêncio): ")));
    EXPECT_EQ(right.lane().damage(), (std::vector<DamageRange>{{10000, 12000}}));

    // After the rename, the user name replaces the numbered title and is shown in bold. Track 3
    // forms no linked pair, so its badge stays hidden.
    model->renameTrack(QStringLiteral("3-1"), QStringLiteral("Voz guia"));
    TrackLaneRow named(*model);
    named.refresh(track("3-1"), groupOf("g3"), context());
    EXPECT_EQ(named.title(), QStringLiteral("Voz guia"));
    EXPECT_TRUE(named.titleBold());
    EXPECT_TRUE(named.badge().isHidden());
}

TEST_F(LaneRowsTest, TrackRowMarksInspectsAndMoves)
{
    TrackLaneRow row(*model);
    const auto refresh = [&] { row.refresh(track("1-1"), groupOf("g1"), context()); };
    refresh();
    row.resize(740, 42);
    row.show();
    // A track's check box toggles only its own id, so the marks go On and then back to empty.
    QTest::mouseClick(&row.checkBox(), Qt::LeftButton);
    EXPECT_EQ(model->selectedTracks(), (IdSet{"1-1"}));
    refresh();
    EXPECT_EQ(row.checkBox().mark(), CheckMark::On);
    QTest::mouseClick(&row.checkBox(), Qt::LeftButton);
    EXPECT_TRUE(model->selectedTracks().empty());

    // (120, 20) lies within the 42-pixel-high row. Clicking it inspects the V-Track, and after a
    // refresh the background shows 0.16.
    QTest::mouseClick(&row, Qt::LeftButton, {}, QPoint(120, 20));
    EXPECT_EQ(model->inspected(), InspectedItem::track("1-1"));
    refresh();
    EXPECT_DOUBLE_EQ(row.backgroundOpacity(), 0.16);

    const auto menu = row.contextMenu();
    EXPECT_EQ(titles(*menu), QStringList({"Ouvir só esta pista", "Dar nome a esta V-Track…", "Mover para"}));
    QMenu* move = action(*menu, "Mover para")->menu();
    ASSERT_TRUE(move);
    // The move submenu holds the two other groups, a separator and the new-group item.
    EXPECT_EQ(move->actions().size(), 4); // g3, g4, a divider and a new group
    EXPECT_EQ(move->actions().last()->text(), QStringLiteral("Novo grupo só com esta pista"));
    // Moving 1-1 to g3 adds it to g3's members.
    move->actions().at(0)->trigger();
    EXPECT_TRUE(groupOf("g3").trackIDs.contains("1-1"));
    // Moving leaves the inspector alone.
    EXPECT_EQ(model->inspected(), InspectedItem::track("1-1"));
    // The new-group item makes a fourth group that holds only this V-Track.
    move->actions().last()->trigger();
    EXPECT_EQ(model->groups().size(), 4u);
}

TEST_F(LaneRowsTest, TheActiveSceneFadesOnlyTheLanesOfUnusedVTracks)
{
    // The scene uses only 3-1, which belongs to g3.
    const IdSet scene{"3-1"};
    GroupLaneRow unused(*model);
    unused.refresh(groupOf("g1"), context(scene));
    GroupLaneRow used(*model);
    used.refresh(groupOf("g3"), context(scene));
    TrackLaneRow track(*model);
    track.refresh(this->track("1-1"), groupOf("g1"), context(scene));
    // g1 and its V-Track 1-1 are unused by the scene, so their lanes fade, while g3's lane stays
    // normal.
    EXPECT_TRUE(unused.lane().dimmed());
    EXPECT_FALSE(used.lane().dimmed());
    EXPECT_TRUE(track.lane().dimmed());
    // The headers keep their look.
    EXPECT_EQ(unused.title(), Grouping::displayName(groupOf("g1"), model->choice()->project));
    EXPECT_DOUBLE_EQ(unused.backgroundOpacity(), 0.07);
    // A context without a scene removes the fade on the next refresh.
    track.refresh(this->track("1-1"), groupOf("g1"), context());
    EXPECT_FALSE(track.lane().dimmed());
}

} // namespace
} // namespace tapegrove

#include "ui/inspector_panel.h"

#include "testing/fake_services.h"
#include "testing/model_internals.h"
#include "testing/model_songs.h"
#include "testing/user_folders.h"
#include "ui/info_grid.h"
#include "ui/inspector_group.h"
#include "ui/inspector_song.h"
#include "ui/inspector_title.h"
#include "ui/inspector_track.h"
#include "ui/name_field.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QFocusEvent>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QTest>
#include <QToolButton>

#include <gtest/gtest.h>

#include <cstdlib>

namespace tapegrove {
namespace {

using InspectorRules::Page;
using testkit::event;
using testkit::song;
using testkit::vtrack;

struct InspectorTest : ::testing::Test {
    InspectorTest()
    {
        // Two groups: tracks 1 and 2 (a linked pair), and track 3 alone.
        MusicProject first = song(QStringLiteral("a"),
                                  {vtrack(1, 1, {event(0, 44100, 0, "T1")}), vtrack(2, 1, {event(0, 44100, 0, "T2")}),
                                   vtrack(3, 1, {event(0, 88200, 0, "T3")})});
        first.vsName = first.name;
        MusicProject second = song(QStringLiteral("b"), {vtrack(1, 1, {event(0, 44100, 0, "T9")})});
        second.vsName = second.name;
        testkit::listAndSelect(*model, {first, second}, first.id);
        auto& selected = testkit::internals(*model).selectedSong();
        selected.setGroups({group("g1", {"1-1", "2-1"}), group("g3", {"3-1"})});
        selected.setLinkedPairs({1});
        panel.resize(320, 700);
        panel.show();
    }

    static TrackGroup group(const char* id, QStringList members)
    {
        TrackGroup made;
        made.id = QString::fromLatin1(id);
        made.trackIDs = std::move(members);
        return made;
    }

    QString trackID(int index) const { return model->choice()->project.tracks[static_cast<std::size_t>(index)].id(); }

    testkit::UserFolders folders;
    testkit::FakeModel model;
    InspectorPanel panel{*model};
};

TEST_F(InspectorTest, PageChoice)
{
    EXPECT_EQ(panel.page(), Page::Song);
    model->setInspected(InspectedItem::group(QStringLiteral("g1")));
    EXPECT_EQ(panel.page(), Page::Group);
    EXPECT_TRUE(panel.groupInspector().isVisible());
    model->setInspected(InspectedItem::group(QStringLiteral("gone")));
    EXPECT_EQ(panel.page(), Page::Song);
    model->setInspected(InspectedItem::track(trackID(2)));
    EXPECT_EQ(panel.page(), Page::Track);
    model->setInspected(InspectedItem::track(QStringLiteral("16-16")));
    EXPECT_EQ(panel.page(), Page::Song);

    model->setInspected(InspectedItem::track(trackID(0)));
    panel.trackInspector().title()->closeButton()->click();
    EXPECT_EQ(model->inspected(), std::nullopt);
    EXPECT_EQ(panel.page(), Page::Song);

    model->setSelectedProject(std::nullopt);
    model->setInspected(InspectedItem::group(QStringLiteral("g1")));
    EXPECT_EQ(panel.page(), Page::NoSong);
    EXPECT_TRUE(panel.noSongLabel()->isVisible());
    EXPECT_FALSE(panel.songInspector().isVisible());
}

TEST_F(InspectorTest, SongInspectorRenamesAndCounts)
{
    SongInspector& inspector = panel.songInspector();
    NameField* field = inspector.nameField();
    EXPECT_EQ(field->text(), QString());
    EXPECT_EQ(field->placeholderText(), QStringLiteral("SONG a"));
    EXPECT_EQ(inspector.info()->rows()[5], (InspectorRules::InfoRow{QStringLiteral("Marcadas"), QStringLiteral("0")}));
    model->setSelectedTracks({trackID(0), trackID(1)});
    EXPECT_EQ(inspector.info()->rows()[5].value, QStringLiteral("2"));

    field->setFocus();
    QTest::keyClicks(field, QStringLiteral("Minha"));
    QTest::keyClick(field, Qt::Key_Return);
    EXPECT_EQ(model->choice()->project.name, QStringLiteral("Minha"));
    EXPECT_FALSE(inspector.recorderLabel()->isHidden());
    EXPECT_EQ(inspector.recorderLabel()->text(), QStringLiteral("No VS: SONG a"));

    field->setText(QStringLiteral("SONG a"));
    QTest::keyClick(field, Qt::Key_Return);
    EXPECT_EQ(model->choice()->project.name, QStringLiteral("SONG a"));
    EXPECT_TRUE(inspector.recorderLabel()->isHidden());
    EXPECT_EQ(field->text(), QString());

    model->setSelectedProject(QStringLiteral("b"));
    EXPECT_EQ(field->placeholderText(), QStringLiteral("SONG b"));
}

TEST_F(InspectorTest, TrackNameCommitsToTheTrackItWasTypedFor)
{
    model->setInspected(InspectedItem::track(trackID(0)));
    TrackInspector& inspector = panel.trackInspector();
    NameField* field = inspector.nameField();
    EXPECT_EQ(field->placeholderText(), QString::fromUtf8("Pista 01 · V-Track 01"));
    EXPECT_FALSE(inspector.restoreButton()->isEnabled());

    // Focus leaves with new text: committed once; leaving again commits nothing.
    field->setFocus();
    QTest::keyClicks(field, QStringLiteral("Bumbo"));
    QFocusEvent leave(QEvent::FocusOut);
    QApplication::sendEvent(field, &leave);
    EXPECT_EQ(model->track(trackID(0))->name, QStringLiteral("Bumbo"));
    EXPECT_TRUE(inspector.restoreButton()->isEnabled());
    model->renameTrack(trackID(2), QString()); // a change elsewhere refreshes the page
    QApplication::sendEvent(field, &leave);
    EXPECT_EQ(model->track(trackID(0))->name, QStringLiteral("Bumbo"));

    // Typing, then another track inspected: the text is replaced, nothing lands on either.
    field->setFocus();
    QTest::keyClicks(field, QStringLiteral(" extra"));
    model->setInspected(InspectedItem::track(trackID(2)));
    EXPECT_EQ(field->text(), QString());
    EXPECT_EQ(model->track(trackID(0))->name, QStringLiteral("Bumbo"));
    EXPECT_EQ(model->track(trackID(2))->name, std::nullopt);

    // Return commits even unchanged text; a blank name removes the user's name.
    model->setInspected(InspectedItem::track(trackID(0)));
    field->setText(QStringLiteral("  "));
    QTest::keyClick(field, Qt::Key_Return);
    EXPECT_FALSE(model->track(trackID(0))->name.has_value() && !model->track(trackID(0))->name->isEmpty());
    EXPECT_EQ(field->text(), QString());
    EXPECT_FALSE(inspector.restoreButton()->isEnabled());

    model->renameTrack(trackID(0), QStringLiteral("Caixa"));
    EXPECT_EQ(field->text(), QStringLiteral("Caixa"));
    inspector.restoreButton()->click();
    EXPECT_EQ(field->text(), QString());
}

TEST_F(InspectorTest, TrackRowsGroupMarkAndPreview)
{
    model->setInspected(InspectedItem::track(trackID(1)));
    TrackInspector& inspector = panel.trackInspector();
    const auto rows = inspector.info()->rows();
    ASSERT_EQ(rows.size(), 6u); // its take is missing: lost audio
    EXPECT_EQ(rows[4].value, QStringLiteral("Direita (Stereo Link)"));
    EXPECT_EQ(rows[5].label, QStringLiteral("Danos"));

    inspector.exportMark()->click();
    EXPECT_EQ(model->selectedTracks(), (IdSet{trackID(1)}));
    inspector.exportMark()->click();
    EXPECT_TRUE(model->selectedTracks().empty());

    inspector.previewButton()->click();
    EXPECT_EQ(model.player->requests.size(), 1);
    testkit::internals(*model).jobStatus().setBusy(true);
    EXPECT_FALSE(inspector.previewButton()->isEnabled());
    testkit::internals(*model).jobStatus().setBusy(false);

    QComboBox* picker = inspector.groupPicker();
    EXPECT_EQ(picker->currentData().toString(), QStringLiteral("g1"));
    const int toG3 = picker->findData(QStringLiteral("g3"));
    picker->setCurrentIndex(toG3);
    emit picker->activated(toG3);
    EXPECT_EQ(model->group(trackID(1))->id, QStringLiteral("g3"));
    EXPECT_EQ(inspector.groupPicker()->currentData().toString(), QStringLiteral("g3"));

    const int alone = picker->findData(QStringLiteral("__novo"));
    emit picker->activated(alone);
    const auto own = model->group(trackID(1));
    ASSERT_TRUE(own);
    EXPECT_EQ(own->trackIDs, QStringList{trackID(1)});
    EXPECT_EQ(model->groups().size(), 3u);
}

TEST_F(InspectorTest, AWaveformLeavesTheTypedNameAlone)
{
    model->setInspected(InspectedItem::track(trackID(0)));
    NameField* field = panel.trackInspector().nameField();
    field->setFocus();
    QTest::keyClicks(field, QStringLiteral("Voz"));
    testkit::internals(*model).previews().setWave(trackID(0), TrackWave{0, std::vector<std::uint8_t>(50, 128)});
    model->setSelectedTracks({trackID(2)});
    EXPECT_EQ(field->text(), QStringLiteral("Voz"));
    EXPECT_EQ(model->track(trackID(0))->name, std::nullopt);
}

// The rightmost column of `picture` that holds any ink, or -1.
int rightmostInk(const QImage& picture)
{
    const QColor clear = picture.pixelColor(picture.width() - 1, 0);
    const auto differs = [&](QColor ink) {
        return std::abs(ink.alpha() - clear.alpha()) > 40 || std::abs(ink.red() - clear.red()) > 40
               || std::abs(ink.green() - clear.green()) > 40 || std::abs(ink.blue() - clear.blue()) > 40;
    };
    for (int x = picture.width() - 1; x >= 0; --x) {
        for (int y = 0; y < picture.height(); ++y) {
            if (differs(picture.pixelColor(x, y)))
                return x;
        }
    }
    return -1;
}

// A member row shows the name alone and ends with a chevron at its far right;
// a name too long for the row is cut and kept whole in the tooltip.
TEST_F(InspectorTest, GroupMemberRowsEndWithAChevron)
{
    model->setInspected(InspectedItem::group(QStringLiteral("g1")));
    GroupInspector& inspector = panel.groupInspector();
    ASSERT_EQ(inspector.memberButtons().size(), 2u);
    QApplication::processEvents(); // lays the page out
    QToolButton* member = inspector.memberButtons().front();
    EXPECT_EQ(member->text(), QStringLiteral("Pista 01 · V-Track 01"));
    EXPECT_TRUE(member->toolTip().isEmpty());
    ASSERT_GT(member->width(), 150);
    const QImage picture = member->grab().toImage();
    const int ink = rightmostInk(picture);
    EXPECT_GE(ink, picture.width() - 1 - 16) << "the row is " << picture.width() << " wide";

    const QString longName = QStringLiteral("Violão de nylon gravado na sala grande com dois microfones");
    model->renameTrack(trackID(0), longName);
    member = inspector.memberButtons().front();
    EXPECT_EQ(member->text(), longName);
    EXPECT_EQ(member->toolTip(), longName);
    EXPECT_LE(member->width(), panel.width());
}

TEST_F(InspectorTest, GroupInspectorEdits)
{
    model->setInspected(InspectedItem::group(QStringLiteral("g1")));
    GroupInspector& inspector = panel.groupInspector();
    EXPECT_EQ(inspector.info()->rows().front().value, QStringLiteral("2"));
    ASSERT_EQ(inspector.memberButtons().size(), 2u);
    EXPECT_TRUE(inspector.splitButton()->isEnabled());

    NameField* field = inspector.nameField();
    field->setFocus();
    QTest::keyClicks(field, QStringLiteral("Bateria"));
    QTest::keyClick(field, Qt::Key_Return);
    EXPECT_EQ(model->groups().front().name, QStringLiteral("Bateria"));

    // Some marked shows off; switching marks all; switching again unmarks all.
    model->setSelectedTracks({trackID(0)});
    EXPECT_FALSE(inspector.exportMark()->isChecked());
    inspector.exportMark()->click();
    EXPECT_EQ(model->selectedTracks(), (IdSet{trackID(0), trackID(1)}));
    EXPECT_TRUE(inspector.exportMark()->isChecked());
    inspector.exportMark()->click();
    EXPECT_TRUE(model->selectedTracks().empty());

    // A member opens its V-Track.
    inspector.memberButtons()[1]->click();
    EXPECT_EQ(model->inspected(), InspectedItem::track(trackID(1)));
    EXPECT_EQ(panel.page(), Page::Track);

    // The merge menu lists the other groups; the panel follows the target.
    model->setInspected(InspectedItem::group(QStringLiteral("g1")));
    emit inspector.mergeMenu()->aboutToShow();
    ASSERT_EQ(inspector.mergeMenu()->actions().size(), 1);
    inspector.mergeMenu()->actions().front()->trigger();
    EXPECT_EQ(model->groups().size(), 1u);
    EXPECT_EQ(model->inspected(), InspectedItem::group(QStringLiteral("g3")));
    EXPECT_EQ(panel.page(), Page::Group);
    emit inspector.mergeMenu()->aboutToShow();
    EXPECT_TRUE(inspector.mergeMenu()->actions().isEmpty());

    inspector.previewButton()->click();
    EXPECT_EQ(model.player->requests.size(), 1);

    // Split every member into its own group.
    inspector.splitButton()->click();
    EXPECT_EQ(model->groups().size(), 3u);
    EXPECT_FALSE(panel.groupInspector().splitButton()->isEnabled());
}

} // namespace
} // namespace tapegrove

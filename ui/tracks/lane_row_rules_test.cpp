/*
 * Unit tests for the LaneRowRules functions, with no widgets involved. Each test builds small
 * V-Tracks with the testkit helpers and compares the returned marks, spans, texts, badges and
 * opacities with literal values. In every event(...) call the first two numbers are the start and
 * end sample, as the span and audio-seconds figures below show.
 */
#include "ui/tracks/lane_row_rules.h"

#include "model/grouping.h"
#include "testing/qt_printers.h"
#include "testing/song_values.h"

#include <gtest/gtest.h>

namespace tapegrove {
namespace {

using testkit::event;
using testkit::song;
using testkit::vtrack;

TEST(LaneRowRules, GroupMarkSummaryAndFlags)
{
    using Selection = TapegroveModel::SelectionState;
    // Each selection state maps to exactly one check mark; Some is the only state that gives
    // Mixed.
    EXPECT_EQ(LaneRowRules::groupMark(Selection::All), CheckMark::On);
    EXPECT_EQ(LaneRowRules::groupMark(Selection::Some), CheckMark::Mixed);
    EXPECT_EQ(LaneRowRules::groupMark(Selection::None), CheckMark::Off);

    // At rate 1000 the earliest start is 12000 samples (12 s, "0:12") and the latest end is 245000
    // (245 s, "4:05"). Event C, from 100 to 200 s, lies inside that span and changes neither end.
    const std::vector<AudioTrack> three{vtrack(1, 1, {event(12 * 1000, 60 * 1000, 0, "A")}),
                                        vtrack(2, 1, {event(30 * 1000, 245 * 1000, 0, "B")}),
                                        vtrack(3, 2, {event(100 * 1000, 200 * 1000, 0, "C")})};
    EXPECT_EQ(LaneRowRules::groupSummary(three.size(), LaneRowRules::groupSpan(three, 1000)),
              QStringLiteral("3 V-Tracks · 0:12–4:05"));
    // With only B shown the span is 30–245 s, and a count of one drops the plural "s".
    const std::vector<AudioTrack> one{three[1]};
    EXPECT_EQ(LaneRowRules::groupSummary(1, LaneRowRules::groupSpan(one, 1000)),
              QStringLiteral("1 V-Track · 0:30–4:05"));
    // An empty list gives the 0-to-0 span, so the summary still reads "0:00–0:00" and does not
    // fail.
    EXPECT_EQ(LaneRowRules::groupSummary(0, LaneRowRules::groupSpan({}, 1000)),
              QStringLiteral("0 V-Tracks · 0:00–0:00"));

    // The damage map is keyed by V-Track id: "3-2" belongs to the third track, while "3-1" is not
    // among the three.
    EXPECT_TRUE(LaneRowRules::groupDamaged(three, {{"3-2", {{0, 10}}}}));
    EXPECT_FALSE(LaneRowRules::groupDamaged(three, {{"3-1", {{0, 10}}}}));

    // No active scene never dims. A scene that uses any shown V-Track ("2-1") does not dim. One
    // that uses none ("2-2"), or a group with nothing shown, does.
    EXPECT_FALSE(LaneRowRules::groupDimmed(std::nullopt, three));
    EXPECT_FALSE(LaneRowRules::groupDimmed(IdSet{"2-1"}, three));
    EXPECT_TRUE(LaneRowRules::groupDimmed(IdSet{"2-2"}, three));
    EXPECT_TRUE(LaneRowRules::groupDimmed(IdSet{"2-1"}, {})); // nothing shown, nothing used

    // Zero passes gives an empty help text, while any other count is written into the sentence.
    EXPECT_EQ(LaneRowRules::passesHelp(0), QString());
    EXPECT_EQ(LaneRowRules::passesHelp(2), QStringLiteral("2 passada(s) gravada(s) ao mesmo tempo em várias pistas"));
    EXPECT_EQ(LaneRowRules::expandHelp(true), QStringLiteral("Fechar o grupo"));
    EXPECT_EQ(LaneRowRules::expandHelp(false), QStringLiteral("Mostrar as pistas do grupo"));
    EXPECT_EQ(LaneRowRules::expandSymbol(true), QStringLiteral("chevron.down"));
    EXPECT_EQ(LaneRowRules::expandSymbol(false), QStringLiteral("chevron.right"));
}

TEST(LaneRowRules, PlayButtonsNeedAnIdleModelAndASupportedSong)
{
    // Play needs both an idle model and a supported song; either failing alone disables it.
    EXPECT_TRUE(LaneRowRules::canPlay(false, true));
    EXPECT_FALSE(LaneRowRules::canPlay(true, true));
    EXPECT_FALSE(LaneRowRules::canPlay(false, false));
}

TEST(LaneRowRules, MenusNeverOfferTheRowsOwnGroup)
{
    // The group "named" has a real name and two members. The group "single" has a name of spaces
    // only, so its title comes from Grouping::describe.
    MusicProject project = song("a", {vtrack(1, 1, {}), vtrack(2, 1, {}), vtrack(3, 1, {})});
    TrackGroup named;
    named.id = "A";
    named.name = "Bateria";
    named.trackIDs = {"1-1", "2-1"};
    TrackGroup single;
    single.id = "3-1";
    single.name = "  ";
    single.trackIDs = {"3-1"};
    const GroupList groups{named, single};
    // The row's own id is left out of the list, and each remaining group keeps the title Grouping
    // gives it.
    EXPECT_EQ(LaneRowRules::otherGroups(groups, "A", project),
              (std::vector<LaneRowRules::GroupChoice>{{"3-1", Grouping::describe(single, project)}}));
    EXPECT_EQ(LaneRowRules::otherGroups(groups, "3-1", project),
              (std::vector<LaneRowRules::GroupChoice>{{"A", "Bateria"}}));
    // A song with a single group has nothing to offer.
    EXPECT_TRUE(LaneRowRules::otherGroups({named}, "A", project).empty());
    // Two members allow a split and one does not.
    EXPECT_TRUE(LaneRowRules::canSplit(named));
    EXPECT_FALSE(LaneRowRules::canSplit(single));
}

TEST(LaneRowRules, TrackTexts)
{
    // The events run 0–50000 and 100000–145400 samples: 50 s plus 45.4 s is 95.4 s at rate 1000,
    // and the 50 s gap is skipped.
    AudioTrack plain = vtrack(3, 12, {event(0, 50000, 0, "A"), event(100000, 145400, 0, "B")});
    // Without a user name the track and V-Track numbers are padded to two digits.
    EXPECT_EQ(LaneRowRules::trackName(plain), QStringLiteral("Pista 03 · V-Track 12"));
    EXPECT_FALSE(LaneRowRules::trackNameBold(plain));
    // 95.4 s of events; the gap between them is not counted.
    EXPECT_DOUBLE_EQ(LaneRowRules::audioSeconds(plain, 1000), 95.4);
    EXPECT_EQ(LaneRowRules::trackDetail(plain, 1000), QStringLiteral("P03 · V12 · 95 s"));
    AudioTrack named = plain;
    named.name = QStringLiteral("Voz guia");
    EXPECT_EQ(LaneRowRules::trackName(named), QStringLiteral("Voz guia"));
    EXPECT_TRUE(LaneRowRules::trackNameBold(named));
    // Ties round to even, as printf does.
    EXPECT_EQ(LaneRowRules::trackDetail(vtrack(1, 1, {event(0, 2500, 0, "A")}), 1000),
              QStringLiteral("P01 · V01 · 2 s"));
}

TEST(LaneRowRules, LinkBadgesNameThePair)
{
    struct Row {
        int track;
        ChannelSet linked;
        std::optional<LaneRowRules::LinkBadge> badge;
    };
    // The linked set holds the odd track of each pair. Track 8 with {7} is the R side of 7/8, but
    // {8} names no pair, so it has no badge.
    const std::vector<Row> rows{
        {7, {7}, LaneRowRules::LinkBadge{"L", "Stereo Link no VS: par 7/8"}},
        {8, {7}, LaneRowRules::LinkBadge{"R", "Stereo Link no VS: par 7/8"}},
        {3, {1, 3}, LaneRowRules::LinkBadge{"L", "Stereo Link no VS: par 3/4"}},
        {4, {3}, LaneRowRules::LinkBadge{"R", "Stereo Link no VS: par 3/4"}},
        {8, {8}, std::nullopt}, // pairs are named by their odd track
        {5, {}, std::nullopt},
    };
    for (const Row& row : rows)
        EXPECT_EQ(LaneRowRules::linkBadge(vtrack(row.track, 1, {}), row.linked), row.badge) << row.track;
}

TEST(LaneRowRules, BackgroundsAndDamageHelp)
{
    // The opacities are compared exactly, so they must be these literal constants.
    EXPECT_EQ(LaneRowRules::groupBackground(true), 0.22);
    EXPECT_EQ(LaneRowRules::groupBackground(false), 0.07);
    EXPECT_EQ(LaneRowRules::trackBackground(true), 0.16);
    EXPECT_EQ(LaneRowRules::trackBackground(false), 0);
    // Samples 44100–88200 at rate 44100 are 1–2 s. Only the fixed prefix is checked.
    EXPECT_TRUE(LaneRowRules::damageHelp({{44100, 88200}}, 44100)
                    .startsWith(QStringLiteral("Trechos danificados (saem em silêncio): ")));
}

} // namespace
} // namespace tapegrove

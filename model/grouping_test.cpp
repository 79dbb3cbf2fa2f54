#include "model/grouping.h"

#include "model/group_colors.h"
#include "testing/song_values.h"

#include <gtest/gtest.h>

#include <limits>

namespace tapegrove {
namespace {

using testkit::event;
using testkit::song;
using testkit::vtrack;

QStringList ids(const std::vector<TrackGroup>& groups)
{
    QStringList result;
    for (const TrackGroup& group : groups)
        result.append(group.id);
    return result;
}

TEST(Grouping, SimultaneousTakesFormOnePassAndGroup)
{
    const MusicProject project = song(QStringLiteral("a-0"),
                                      {vtrack(1, 1, {event(480000, 500000, 0, QStringLiteral("TAKE0010"))}),
                                       vtrack(2, 1, {event(480000, 500000, 0, QStringLiteral("TAKE0011"))})},
                                      {{QStringLiteral("TAKE0010"), 5}, {QStringLiteral("TAKE0011"), 5}});

    const std::vector<RecordingPass> passes = Grouping::passes(project);
    ASSERT_EQ(passes.size(), 1u);
    EXPECT_EQ(passes[0].takes, (QStringList{QStringLiteral("TAKE0010"), QStringLiteral("TAKE0011")}));
    EXPECT_EQ(passes[0].origin, 480000);
    EXPECT_EQ(passes[0].pages, 5);
    EXPECT_EQ(passes[0].lastID, 0x11);

    const std::vector<TrackGroup> groups = Grouping::automatic(project);
    ASSERT_EQ(groups.size(), 1u);
    EXPECT_EQ(
        groups[0],
        (TrackGroup{
            QStringLiteral("1-1,2-1"), QString(), {QStringLiteral("1-1"), QStringLiteral("2-1")}, 0, 1, {}, false}));
}

TEST(Grouping, JoinConditionsOneByOne)
{
    // A pass opened by TAKE0100 (track 1, 5 pages, origin 1000) whose last take
    // is TAKE0101 (track 2, 4 pages); then one candidate take on track 3.
    struct Row {
        const char* what;
        QString take;
        std::int64_t pages;
        std::int64_t start;
        std::int64_t offset;
        int track;
        bool joins;
    };
    const Row rows[] = {
        {"same origin, near number", QStringLiteral("TAKE0102"), 5, 1000, 0, 3, true},
        {"origin from start minus offset", QStringLiteral("TAKE0102"), 5, 1500, 500, 3, true},
        {"other origin", QStringLiteral("TAKE0102"), 5, 1001, 0, 3, false},
        {"gap lastPages + 64", QStringLiteral("TAKE0145"), 5, 1000, 0, 3, true},  // 0x101 + 68
        {"gap lastPages + 65", QStringLiteral("TAKE0146"), 5, 1000, 0, 3, false}, // 0x101 + 69
        {"one page more than the first take", QStringLiteral("TAKE0102"), 6, 1000, 0, 3, true},
        {"two pages more than the first take", QStringLiteral("TAKE0102"), 7, 1000, 0, 3, false},
        {"one page less", QStringLiteral("TAKE0102"), 4, 1000, 0, 3, true},
        {"track already in the pass", QStringLiteral("TAKE0102"), 5, 1000, 0, 2, false},
    };
    for (const Row& row : rows) {
        const MusicProject project =
            song(QStringLiteral("a-0"),
                 {vtrack(1, 1, {event(1000, 2000, 0, QStringLiteral("TAKE0100"))}),
                  vtrack(2, 1, {event(1000, 2000, 0, QStringLiteral("TAKE0101"))}),
                  vtrack(row.track, 2, {event(row.start, row.start + 10, row.offset, row.take)})},
                 {{QStringLiteral("TAKE0100"), 5}, {QStringLiteral("TAKE0101"), 4}, {row.take, row.pages}});
        const std::vector<RecordingPass> passes = Grouping::passes(project);
        EXPECT_EQ(passes.size(), row.joins ? 1u : 2u) << row.what;
        EXPECT_EQ(passes.front().takes.contains(row.take), row.joins) << row.what;
    }
}

TEST(Grouping, SmallerOrEqualTakeNumberNeverJoins)
{
    // Sorted by number, TAKE0005 comes first and opens the pass; TAKE0005 on
    // another name cannot exist, so an unnumbered take (0) shows the rule.
    const MusicProject project = song(QStringLiteral("a-0"),
                                      {vtrack(1, 1, {event(0, 10, 0, QStringLiteral("TAKE0005"))}),
                                       vtrack(2, 1, {event(0, 10, 0, QStringLiteral("TAKE"))}),
                                       vtrack(3, 1, {event(0, 10, 0, QStringLiteral("TAKEXYZ1"))})},
                                      {{QStringLiteral("TAKE0005"), 1}});
    // The two number-0 takes come first; the second one cannot join the first
    // (gap 0), and TAKE0005 joins the most recent pass it can.
    const std::vector<RecordingPass> passes = Grouping::passes(project);
    ASSERT_EQ(passes.size(), 2u);
    EXPECT_EQ(passes[0].lastID, 0);
    EXPECT_EQ(passes[0].pages, 0); // no TAKE record
    EXPECT_EQ(passes[1].takes.size(), 2);
    EXPECT_EQ(passes[1].lastID, 5);
}

TEST(Grouping, TakeNumbers)
{
    struct Row {
        QString take;
        std::int64_t number;
    };
    const Row rows[] = {
        {QStringLiteral("TAKE001F"), 31}, {QStringLiteral("TAKE"), 0},
        {QStringLiteral("TAK"), 0},       {QStringLiteral("TAKEzz"), 0},
        {QStringLiteral("TAKE+10"), 16},  {QStringLiteral("TAKE-1"), -1},
        {QStringLiteral("TAKE-"), 0},     {QStringLiteral("TAKEffffffffffffffffff"), 0},
    };
    for (const Row& row : rows) {
        const MusicProject project = song(QStringLiteral("a-0"), {vtrack(1, 1, {event(0, 10, 0, row.take)})});
        const std::vector<RecordingPass> passes = Grouping::passes(project);
        ASSERT_EQ(passes.size(), 1u);
        EXPECT_EQ(passes[0].lastID, row.number) << row.take.toStdString();
    }
}

TEST(Grouping, SharedTakeJoinsItsVTracksAndMarksThemCopied)
{
    const MusicProject project = song(QStringLiteral("a-0"),
                                      {vtrack(3, 1, {event(0, 100, 0, QStringLiteral("TAKE0001"))}),
                                       vtrack(5, 2, {event(500, 600, 0, QStringLiteral("TAKE0001"))}),
                                       vtrack(6, 1, {event(1000, 1100, 0, QStringLiteral("TAKE0002"))})},
                                      {{QStringLiteral("TAKE0001"), 2}, {QStringLiteral("TAKE0002"), 2}});
    const std::vector<TrackGroup> groups = Grouping::automatic(project);
    ASSERT_EQ(groups.size(), 2u);
    EXPECT_EQ(groups[0].trackIDs, (QStringList{QStringLiteral("3-1"), QStringLiteral("5-2")}));
    EXPECT_EQ(groups[0].copiedTrackIDs, groups[0].trackIDs);
    // The one pass of TAKE0001 spans both V-Tracks; the shared take adds no pass.
    EXPECT_EQ(groups[0].simultaneousPasses, 1);
    EXPECT_EQ(groups[1].trackIDs, QStringList{QStringLiteral("6-1")});
    EXPECT_TRUE(groups[1].copiedTrackIDs.isEmpty());
    EXPECT_EQ(groups[1].simultaneousPasses, 0);
}

TEST(Grouping, MemberAndGroupOrderFollowTrackTimesHundredPlusVTrack)
{
    // 10-1, 2-1 and 4-1 share one take; 3-16 and 1-5 stand alone.
    const MusicProject project =
        song(QStringLiteral("a-0"), {vtrack(1, 5, {event(5000, 5010, 0, QStringLiteral("TAKE0009"))}),
                                     vtrack(10, 1, {event(0, 10, 0, QStringLiteral("TAKE0001"))}),
                                     vtrack(2, 1, {event(0, 10, 0, QStringLiteral("TAKE0001"))}),
                                     vtrack(3, 16, {event(7, 10, 0, QStringLiteral("TAKE0200"))}),
                                     vtrack(4, 1, {event(0, 10, 0, QStringLiteral("TAKE0001"))})});
    EXPECT_EQ(ids(Grouping::automatic(project)),
              (QStringList{QStringLiteral("1-5"), QStringLiteral("2-1,4-1,10-1"), QStringLiteral("3-16")}));
}

TEST(Grouping, ColoursCycleOverTenGroups)
{
    std::vector<AudioTrack> tracks;
    for (int t = 1; t <= 12; ++t)
        tracks.push_back(vtrack(
            t, 1,
            {event(t * 1000, t * 1000 + 10, 0, QStringLiteral("TAKE%1").arg(t * 0x100, 4, 16, QLatin1Char('0')))}));
    const std::vector<TrackGroup> groups = Grouping::automatic(song(QStringLiteral("a-0"), tracks));
    ASSERT_EQ(groups.size(), 12u);
    EXPECT_EQ(groups[9].colorIndex, 9);
    EXPECT_EQ(groups[10].colorIndex, 0);
    EXPECT_EQ(groups[11].colorIndex, 1);

    EXPECT_TRUE(Grouping::automatic(song(QStringLiteral("a-0"), {})).empty());
}

TEST(Grouping, GroupColorTakesAnyInteger)
{
    EXPECT_EQ(groupColor(0).name, QLatin1StringView("blue"));
    EXPECT_EQ(groupColor(10).name, QLatin1StringView("blue"));
    EXPECT_EQ(groupColor(-1).name, QLatin1StringView("indigo"));
    EXPECT_EQ(groupColor(13).name, QLatin1StringView("pink"));
    EXPECT_EQ(groupColor(std::numeric_limits<std::int64_t>::min()).name, groupColors()[2].name);
    EXPECT_EQ(groupColor(std::numeric_limits<std::int64_t>::max()).name, groupColors()[7].name);
}

TEST(Grouping, NextColorIndexSaturates)
{
    EXPECT_EQ(Grouping::nextColorIndex({}), 0);
    std::vector<TrackGroup> groups(2);
    groups[0].colorIndex = 4;
    groups[1].colorIndex = -3;
    EXPECT_EQ(Grouping::nextColorIndex(groups), 5);
    groups[1].colorIndex = std::numeric_limits<std::int64_t>::max();
    EXPECT_EQ(Grouping::nextColorIndex(groups), std::numeric_limits<std::int64_t>::max());
}

TEST(Grouping, DescribeWritesRangesOfTracksAndVTracks)
{
    const MusicProject project = song(QStringLiteral("a-0"), {vtrack(1, 1, {}), vtrack(2, 1, {}), vtrack(3, 1, {}),
                                                              vtrack(5, 2, {}), vtrack(6, 2, {}), vtrack(9, 3, {})});
    struct Row {
        QStringList members;
        QString text;
    };
    const Row rows[] = {
        {{QStringLiteral("1-1"), QStringLiteral("2-1"), QStringLiteral("3-1")},
         QStringLiteral("Pistas 1–3 · V-Track 1")},
        {{QStringLiteral("1-1"), QStringLiteral("2-1")}, QStringLiteral("Pistas 1, 2 · V-Track 1")},
        {{QStringLiteral("5-2")}, QStringLiteral("Pista 5 · V-Track 2")},
        {{QStringLiteral("1-1"), QStringLiteral("2-1"), QStringLiteral("3-1"), QStringLiteral("5-2"),
          QStringLiteral("6-2"), QStringLiteral("9-3")},
         QStringLiteral("Pistas 1–3, 5, 6, 9 · V-Tracks 1–3")},
        {{QStringLiteral("7-7")}, QStringLiteral("Pistas  · V-Tracks ")},
    };
    for (const Row& row : rows) {
        TrackGroup group;
        group.trackIDs = row.members;
        EXPECT_EQ(Grouping::describe(group, project), row.text);
    }
}

TEST(Grouping, DisplayNamePrefersGroupNameThenSingleTrackName)
{
    MusicProject project = song(QStringLiteral("a-0"), {vtrack(1, 1, {}), vtrack(2, 1, {})});
    project.tracks[0].name = QStringLiteral("Baixo");
    TrackGroup group;
    group.trackIDs = {QStringLiteral("1-1")};
    group.name = QStringLiteral("  Voz \n");
    EXPECT_EQ(Grouping::displayName(group, project), QStringLiteral("Voz"));
    group.name = QStringLiteral("   ");
    EXPECT_EQ(Grouping::displayName(group, project), QStringLiteral("Baixo"));
    group.trackIDs.append(QStringLiteral("2-1"));
    EXPECT_EQ(Grouping::displayName(group, project), QStringLiteral("Pistas 1, 2 · V-Track 1"));
    project.tracks[0].name = QString();
    group.trackIDs = {QStringLiteral("1-1")};
    EXPECT_EQ(Grouping::displayName(group, project), QStringLiteral("Pista 1 · V-Track 1"));
}

} // namespace
} // namespace tapegrove

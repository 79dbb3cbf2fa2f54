#include "ui/inspector_rules.h"

#include "testing/song_values.h"

#include <gtest/gtest.h>

namespace tapegrove {
namespace {

using InspectorRules::InfoRow;
using InspectorRules::InfoRows;
using InspectorRules::Page;
using testkit::event;
using testkit::song;
using testkit::vtrack;

QString text(const char* utf8)
{
    return QString::fromUtf8(utf8);
}

TEST(InspectorRules, PageFollowsWhatStillExists)
{
    const auto track = InspectedItem::track(QStringLiteral("t"));
    const auto group = InspectedItem::group(QStringLiteral("g"));
    struct Row {
        const char* name;
        bool hasSong;
        std::optional<InspectedItem> inspected;
        bool groupFound;
        bool trackFound;
        Page page;
    };
    const Row rows[] = {
        {"no song, whatever is inspected", false, track, true, true, Page::NoSong},
        {"no song, nothing inspected", false, std::nullopt, false, false, Page::NoSong},
        {"nothing inspected", true, std::nullopt, false, false, Page::Song},
        {"a group that exists", true, group, true, false, Page::Group},
        {"a group that is gone", true, group, false, false, Page::Song},
        {"a track with its group", true, track, false, true, Page::Track},
        {"a track not in the song", true, track, false, false, Page::Song},
    };
    for (const Row& row : rows)
        EXPECT_EQ(InspectorRules::page(row.hasSong, row.inspected, row.groupFound, row.trackFound), row.page)
            << row.name;
}

TEST(InspectorRules, SongRows)
{
    MusicProject project = song(QStringLiteral("s"), {vtrack(1, 1, {}), vtrack(2, 1, {}), vtrack(3, 1, {})});
    project.mode = 1;
    const InfoRows plain{{text("Modo"), text("MT2")},   {text("Taxa"), text("44100 Hz")}, {text("V-Tracks"), text("3")},
                         {text("Grupos"), text("2")},   {text("Cenas"), text("0")},       {text("Marcadas"), text("1")},
                         {text("CD"), text("BACKUP 1")}};
    EXPECT_EQ(InspectorRules::songRows(project, 2, 1, 1, text("BACKUP 1")), plain);

    TempoCandidate tempo;
    tempo.bpmTenths = 1200;
    tempo.beatCode = 19;
    project.metadata.tempoCandidates = {tempo};
    const InfoRows rows = InspectorRules::songRows(project, 0, 9, 0, text("CD"));
    ASSERT_EQ(rows.size(), 9u);
    EXPECT_EQ(rows[2], (InfoRow{text("Andamento"), text("120 BPM")}));
    EXPECT_EQ(rows[3], (InfoRow{text("Compasso"), text("4/4")}));
    EXPECT_EQ(rows[6], (InfoRow{text("Cenas"), text("8")}));

    project.vsName = project.name;
    EXPECT_EQ(InspectorRules::songRecorderLine(project), QString());
    project.name = text("Outra");
    EXPECT_EQ(InspectorRules::songRecorderLine(project), text("No VS: ") + project.vsName);
}

TEST(InspectorRules, TrackRows)
{
    AudioTrack track = vtrack(3, 7, {event(44100, 88200, 0, text("TAKE0001")), event(132300, 154350, 0, text("T2"))});
    const InfoRows base{{text("Pista"), text("3")},
                        {text("V-Track"), text("7")},
                        {text("Áudio"), text("1.5 s · 2 trecho(s)")},
                        {text("Posição"), text("0:01–0:03")}};
    EXPECT_EQ(InspectorRules::trackRows(track, 44100, {}, nullptr), base);
    EXPECT_EQ(InspectorRules::trackPlaceholder(track), text("Pista 03 · V-Track 07"));

    struct Row {
        const char* name;
        int number;
        std::set<int> linked;
        const char* stereo; // "" for no row
    };
    const Row rows[] = {
        {"odd track of a linked pair", 3, {3}, "Esquerda (Stereo Link)"},
        {"even track of a linked pair", 4, {3}, "Direita (Stereo Link)"},
        {"unlinked", 4, {1, 5}, ""},
        {"a pair is named by its odd track only", 4, {4}, ""},
    };
    for (const Row& row : rows) {
        track.track = row.number;
        const InfoRows shown = InspectorRules::trackRows(track, 44100, row.linked, nullptr);
        if (*row.stereo == 0) {
            EXPECT_EQ(shown.size(), 4u) << row.name;
        } else {
            ASSERT_EQ(shown.size(), 5u) << row.name;
            EXPECT_EQ(shown[4], (InfoRow{text("Estéreo"), text(row.stereo)})) << row.name;
        }
    }

    const std::vector<DamageRange> damage{{44100, 48510}};
    const InfoRows damaged = InspectorRules::trackRows(track, 44100, {}, &damage);
    ASSERT_EQ(damaged.size(), 5u);
    EXPECT_EQ(damaged[4].label, text("Danos"));
    EXPECT_FALSE(damaged[4].value.isEmpty());
}

TEST(InspectorRules, NamesAndWindows)
{
    AudioTrack empty = vtrack(1, 2, {});
    EXPECT_EQ(InspectorRules::waveWindow(empty), (std::pair<std::int64_t, std::int64_t>{0, 1}));
    AudioTrack point = vtrack(1, 2, {event(500, 500, 0, text("T"))});
    EXPECT_EQ(InspectorRules::waveWindow(point), (std::pair<std::int64_t, std::int64_t>{500, 501}));
    EXPECT_FALSE(InspectorRules::hasUserName(empty));
    EXPECT_EQ(InspectorRules::trackTitle(empty), text("Pista 01 · V-Track 02"));
    empty.name = QString();
    EXPECT_FALSE(InspectorRules::hasUserName(empty));
    empty.name = text("Bumbo");
    EXPECT_TRUE(InspectorRules::hasUserName(empty));
    EXPECT_EQ(InspectorRules::trackTitle(empty), text("Bumbo"));
}

TEST(InspectorRules, GroupRowsAndButtons)
{
    TrackGroup group;
    group.trackIDs = {text("a")};
    EXPECT_EQ(InspectorRules::groupRows(group, 1), (InfoRows{{text("V-Tracks"), text("1")}}));
    EXPECT_FALSE(InspectorRules::canSplit(group));
    group.trackIDs.append(text("b"));
    group.simultaneousPasses = 2;
    group.copiedTrackIDs = {text("b")};
    EXPECT_EQ(InspectorRules::groupRows(group, 2),
              (InfoRows{{text("V-Tracks"), text("2")},
                        {text("Gravadas juntas"), text("2 passada(s)")},
                        {text("Cópias"), text("1 pista(s) com os mesmos takes")}}));
    EXPECT_TRUE(InspectorRules::canSplit(group));

    struct Row {
        bool busy;
        bool supported;
        bool preview;
    };
    for (const Row& row : {Row{false, true, true}, Row{true, true, false}, Row{false, false, false}})
        EXPECT_EQ(InspectorRules::canPreview(row.busy, row.supported), row.preview);
}

} // namespace
} // namespace tapegrove

/*
 * Checks the scene rules against small built scenes, contents and groups. It covers the
 * first-group-wins colour map with its colour-0 fallback, the sparse rule and its effect on cards,
 * card help texts, cell fills, chip labels, the missing text, the enable rules and the no-scenes
 * notice.
 */
#include "ui/scenes/scene_rules.h"

#include "model/group_colors.h"
#include "testing/song_values.h"

#include <gtest/gtest.h>

namespace tapegrove {
namespace {

using Fill = SceneRules::Cell::Fill;
using testkit::vtrack;

QColor colour(std::int64_t index)
{
    // Builds the colour the rules are expected to produce for a group index.
    return QColor::fromRgb(groupColor(index).rgb);
}

MixScene scene(int index, bool lastUsed = false)
{
    MixScene value;
    value.index = index;
    value.lastUsed = lastUsed;
    // Every entry of the scene's vtracks array is set to 1.
    value.vtracks.fill(1);
    return value;
}

AudioTrack named(int track, int number, const QString& name)
{
    AudioTrack value = vtrack(track, number, {});
    // Starts from the plain vtrack helper and sets a name, which may be empty, to exercise both
    // chip labels.
    value.name = name;
    return value;
}

TrackGroup group(std::int64_t colorIndex, QStringList ids)
{
    TrackGroup value;
    // The id is built from the joined track ids.
    value.id = ids.join(QLatin1Char(','));
    value.colorIndex = colorIndex;
    value.trackIDs = std::move(ids);
    return value;
}

TEST(SceneRules, ColourMapKeepsTheFirstGroupAndFallsBackToColourZero)
{
    const SceneRules::ColorMap colors =
        SceneRules::colorMap({group(3, {QStringLiteral("1-1"), QStringLiteral("2-1")}),
                              group(7, {QStringLiteral("2-1"), QStringLiteral("3-2")})});
    // "2-1" is listed by both groups, and the group with colour 3, listed first, keeps it.
    EXPECT_EQ(colors, (SceneRules::ColorMap{{"1-1", 3}, {"2-1", 3}, {"3-2", 7}}));
    EXPECT_EQ(SceneRules::trackColor(colors, QStringLiteral("2-1")), colour(3));
    EXPECT_EQ(SceneRules::trackColor(colors, QStringLiteral("3-2")), colour(7));
    EXPECT_EQ(SceneRules::trackColor(colors, QStringLiteral("9-9")), colour(0));
}

// Four V-Tracks with audio, six pointed at without audio on tracks that have
// some, six tracks without audio at all.
SceneContent mostlyEmpty()
{
    // With 4 present and 6 missing, the content is sparse. Tracks 11 to 16 are left with no entry.
    SceneContent content;
    for (int t : {1, 2, 3, 4})
        content.present.push_back(vtrack(t, 1, {}));
    for (int t : {5, 6, 7, 8, 9, 10})
        content.missing.emplace_back(t, 2);
    return content;
}

TEST(SceneRules, CardOfAMostlyEmptySceneIsMarkedAndFaded)
{
    // Only 1-1 and 2-1 have groups, so the other present tracks fall back to colour 0.
    const SceneRules::ColorMap colors{{"1-1", 4}, {"2-1", 5}};
    const SceneRules::CardLook look = SceneRules::card(scene(3, true), mostlyEmpty(), colors, false);
    EXPECT_EQ(look.title, QStringLiteral("Cena 3"));
    EXPECT_TRUE(look.lastUsed);
    EXPECT_TRUE(look.sparse);
    EXPECT_FALSE(look.active);
    // The card is faded because 4 < 6.
    EXPECT_DOUBLE_EQ(look.opacity, 0.55);
    EXPECT_EQ(look.count, QStringLiteral("4 V-Track(s) com áudio"));
    EXPECT_EQ(look.help, QStringLiteral("Cena 3 gravada no VS (a última usada) — quase toda vazia: provavelmente "
                                        "herdada de outra música"));
    EXPECT_EQ(look.cells[0], (SceneRules::Cell{Fill::Group, colour(4), 1.0}));
    EXPECT_EQ(look.cells[1], (SceneRules::Cell{Fill::Group, colour(5), 1.0}));
    // 3-1 and 4-1 are in no group.
    EXPECT_EQ(look.cells[2].color, colour(0));
    EXPECT_EQ(look.cells[3].color, colour(0));
    int missing = 0;
    int empty = 0;
    for (std::size_t t = 4; t < 16; ++t) {
        const SceneRules::Cell& cell = look.cells[t];
        // Cells 4 to 9 hold tracks 5 to 10, which are missing. Cells 10 to 15 keep the default
        // empty cell at 0.08.
        if (t < 10) {
            EXPECT_EQ(cell.fill, Fill::Missing) << t;
            EXPECT_DOUBLE_EQ(cell.opacity, 0.35);
            ++missing;
        } else {
            EXPECT_EQ(cell.fill, Fill::Empty) << t;
            EXPECT_DOUBLE_EQ(cell.opacity, 0.08);
            ++empty;
        }
    }
    EXPECT_EQ(missing, 6);
    EXPECT_EQ(empty, 6);
}

TEST(SceneRules, SparseOnlyWithFewerPresentThanMissing)
{
    struct Row {
        int present;
        int missing;
        bool sparse;
    };
    // The rows pin the strict inequality: equal counts are not sparse, and empty content is not
    // sparse.
    for (const Row row : {Row{0, 0, false}, Row{4, 4, false}, Row{4, 5, true}, Row{0, 1, true}, Row{16, 0, false}}) {
        SceneContent content;
        for (int t = 1; t <= row.present; ++t)
            content.present.push_back(vtrack(t, 1, {}));
        for (int t = 1; t <= row.missing; ++t)
            content.missing.emplace_back(t, 3);
        EXPECT_EQ(SceneRules::sparse(content), row.sparse) << row.present << "/" << row.missing;
        // An empty colour map is enough, since only sparse and opacity are checked.
        const SceneRules::CardLook look = SceneRules::card(scene(1), content, {}, false);
        EXPECT_EQ(look.sparse, row.sparse);
        EXPECT_DOUBLE_EQ(look.opacity, row.sparse ? 0.55 : 1.0);
    }
}

TEST(SceneRules, CardHelpByScene)
{
    struct Row {
        int index;
        bool lastUsed;
        bool sparse;
        const char* help;
    };
    // The first two rows show that index 0 ignores both flags. The others build up the suffixes in
    // order.
    const Row rows[] = {
        {0, false, false, "Como o mixer estava quando a música foi salva"},
        {0, true, true, "Como o mixer estava quando a música foi salva"},
        {2, false, false, "Cena 2 gravada no VS"},
        {8, true, false, "Cena 8 gravada no VS (a última usada)"},
        {5, false, true, "Cena 5 gravada no VS — quase toda vazia: provavelmente herdada de outra música"},
    };
    for (const Row& row : rows)
        EXPECT_EQ(SceneRules::cardHelp(scene(row.index, row.lastUsed), row.sparse), QString::fromUtf8(row.help));
}

TEST(SceneRules, SceneWithoutAudioAnywhereHasOnlyTheTracksAction)
{
    const SceneContent none;
    const SceneRules::CardLook look = SceneRules::card(scene(1), none, {}, true);
    for (const SceneRules::Cell& cell : look.cells)
        EXPECT_EQ(cell, (SceneRules::Cell{Fill::Empty, {}, 0.08}));
    EXPECT_EQ(look.count, QStringLiteral("0 V-Track(s) com áudio"));
    EXPECT_FALSE(look.sparse);
    EXPECT_TRUE(look.active);

    const SceneRules::DetailLook detail = SceneRules::detail(scene(1), none, {}, false);
    EXPECT_TRUE(detail.chips.empty());
    EXPECT_TRUE(detail.missing.isEmpty());
    // Only showing the tracks stays enabled.
    EXPECT_EQ(detail.actions, (SceneRules::Actions{false, true, false, false}));
}

TEST(SceneRules, ActionsFollowContentAndBusy)
{
    SceneContent some;
    some.present.push_back(vtrack(1, 1, {}));
    SceneContent onlyMissing;
    onlyMissing.missing.emplace_back(1, 2);
    struct Row {
        const SceneContent* content;
        bool busy;
        SceneRules::Actions actions;
    };
    // Busy turns off listen and export but leaves mark on. Content with only missing pairs enables
    // nothing but the tracks action.
    const Row rows[] = {
        {&some, false, {true, true, true, true}},
        {&some, true, {false, true, true, false}},
        {&onlyMissing, false, {false, true, false, false}},
        {&onlyMissing, true, {false, true, false, false}},
    };
    for (const Row& row : rows)
        EXPECT_EQ(SceneRules::actions(*row.content, row.busy), row.actions);
}

TEST(SceneRules, DetailNamesTheVTracksAndListsWhatIsMissing)
{
    SceneContent content;
    // The third V-Track has an empty name, so it must fall back to the padded label.
    content.present = {named(3, 2, QStringLiteral("Baixo")), vtrack(12, 10, {}), named(14, 1, QString())};
    content.missing = {{5, 1}, {11, 16}};
    // Index 0 is titled "Mix ao salvar", not "Cena 0".
    const SceneRules::DetailLook look = SceneRules::detail(scene(0), content, {{"3-2", 2}, {"12-10", 6}}, false);
    EXPECT_EQ(look.title, QStringLiteral("Mix ao salvar"));
    ASSERT_EQ(look.chips.size(), 3u);
    EXPECT_EQ(look.chips[0], (SceneRules::Chip{colour(2), QStringLiteral("Baixo"), QStringLiteral("P3·V2")}));
    // Two-digit numbers are unchanged by the zero padding.
    EXPECT_EQ(look.chips[1], (SceneRules::Chip{colour(6), QStringLiteral("P12 · V10"), QString()}));
    EXPECT_EQ(look.chips[2], (SceneRules::Chip{colour(0), QStringLiteral("P14 · V01"), QString()}));
    EXPECT_EQ(look.missing, QStringLiteral("Sem áudio nesta cena: P5·V1  P11·V16"));

    // Sparse content puts the warning sentence, with its trailing space, before the list of pairs.
    EXPECT_EQ(SceneRules::missingText(mostlyEmpty()),
              QStringLiteral("Cena quase toda vazia — provavelmente herdada de outra música. Sem áudio nesta cena: "
                             "P5·V2  P6·V2  P7·V2  P8·V2  P9·V2  P10·V2"));
}

TEST(SceneRules, NoticeWhileAtMostTheMixAsSaved)
{
    EXPECT_TRUE(SceneRules::showsNoScenesNotice(0));
    // Index 0 alone still counts as having no stored scene.
    EXPECT_TRUE(SceneRules::showsNoScenesNotice(1));
    EXPECT_FALSE(SceneRules::showsNoScenesNotice(2));
    EXPECT_EQ(SceneRules::noScenesNotice(),
              QStringLiteral("Nenhuma cena gravada nesta música — só o mix de quando foi salva."));
}

} // namespace
} // namespace tapegrove

#include "model/migration_planning.h"

#include "exporters/aaf/aaf_exporter.h"
#include "model/grouping.h"
#include "testing/qt_printers.h"
#include "testing/synthetic_song.h"

#include <gtest/gtest.h>

#include <limits>

namespace tapegrove {
namespace {

using testkit::randomTakePayload;
using testkit::SongBuilder;
using testkit::StoredEvent;

TEST(MigrationPlanningTest, OffsetsRoundHalfAwayFromZeroAndRefuseWhatDoesNotFit)
{
    const double inf = std::numeric_limits<double>::infinity();
    const struct {
        double seconds;
        int rate;
        std::optional<std::int64_t> samples;
    } cases[] = {
        {0, 48000, 0},
        {2.5 / 48000, 48000, 3},
        {-2.5 / 48000, 48000, -3},
        {1.5, 44100, 66150},
        {-0.5, 48000, -24000},
        {inf, 48000, std::nullopt},
        {-inf, 48000, std::nullopt},
        {std::nan(""), 48000, std::nullopt},
        {9.3e18, 1, std::nullopt}, // beyond 2^63
        {-9.3e18, 1, std::nullopt},
        {9.2e18, 1, 9200000000000000000},
        {1e300, 48000, std::nullopt},
    };
    for (const auto& c : cases)
        EXPECT_EQ(MigrationPlanning::offsetSamples(c.seconds, c.rate), c.samples) << c.seconds;
}

TEST(MigrationPlanningTest, SongFoldersOfRepeatedNamesAreNumbered)
{
    const struct {
        QStringList names;
        QStringList folders;
    } cases[] = {
        {{"A", "B"}, {"A", "B"}},
        {{"A", "A", "A"}, {"A", "A 2", "A 3"}},
        {{"Tema", "tema"}, {"Tema", "tema 2"}}, // one folder on a case-blind disk
        {{"A/B", "A?B"}, {"A_B", "A_B 2"}},     // the same once cleaned
        {{"A", "A 2", "A"}, {"A", "A 2", "A 3"}},
    };
    for (const auto& c : cases)
        EXPECT_EQ(MigrationPlanning::songFolders(c.names), c.folders) << c.names.join("|").toStdString();
    // A long name of four-byte characters fits one path component.
    const QString wide = QString::fromUtf8("𝄞").repeated(200);
    for (const QString& folder : MigrationPlanning::songFolders({wide, wide}))
        EXPECT_LE(folder.toUtf8().size(), 255);
}

TEST(MigrationPlanningTest, TrackNames)
{
    AudioTrack one{3, 1, {}, std::nullopt};
    AudioTrack left{5, 2, {}, std::nullopt};
    AudioTrack right{6, 2, {}, std::nullopt};
    AudioTrack named{7, 1, {}, QStringLiteral("Voz")};
    AudioTrack emptyName{8, 4, {}, QString()};
    const struct {
        ExportItem item;
        std::optional<QString> prefix;
        QString name;
    } cases[] = {
        {{{one}, "", "", "Pista 3 · V1"}, std::nullopt, "P03 V01"},
        {{{one}, "", "", "Baixo"}, std::nullopt, "Baixo · P03 V01"},
        {{{left, right}, "", "", "Teclado"}, std::nullopt, "Teclado · P05-06 V02"},
        {{{left, right}, "", "", "Pistas"}, std::nullopt, "P05-06 V02"},
        {{{named}, "", "", "Baixo"}, std::nullopt, "Voz"},
        {{{emptyName}, "", "", "Baixo"}, std::nullopt, "Baixo · P08 V04"},
        {{{named}, "", "", "Baixo"}, QString("Tema"), "Tema · Voz"},
        {{{one}, "", "", "Pista 3"}, QString("Tema"), "Tema · P03 V01"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(MigrationPlanning::trackName(c.item, c.prefix), c.name);
}

TEST(MigrationPlanningTest, NamesAreCutByVisibleCharacters)
{
    const QString accented = QString::fromUtf8("e\u0301"); // e + combining acute: one character
    const struct {
        QString text;
        int count;
        QString cut;
    } cases[] = {
        {"abc", 70, "abc"},
        {QString(80, QLatin1Char('x')), 70, QString(70, QLatin1Char('x'))},
        {accented.repeated(71), 70, accented.repeated(70)},
        {QString::fromUtf8("😀").repeated(71), 70, QString::fromUtf8("😀").repeated(70)},
        {"abc", 0, ""},
    };
    for (const auto& c : cases)
        EXPECT_EQ(MigrationPlanning::cutName(c.text, c.count), c.cut);
}

TEST(MigrationPlanningTest, ProjectStems)
{
    EXPECT_EQ(MigrationPlanning::projectStem("A/B", MigrationFormat::Ableton), "A-B");
    EXPECT_EQ(MigrationPlanning::projectStem("A/B", MigrationFormat::Logic), "A-B");
    EXPECT_EQ(MigrationPlanning::projectStem("A/B", MigrationFormat::Aaf), AAFExporter::safeFileStem("A/B"));
}

testkit::SyntheticSong threeTracks()
{
    return SongBuilder(0)
        .take(1, randomTakePayload(1, 3))
        .event(StoredEvent{1, 1, 1500, 2250, 0, 1})
        .event(StoredEvent{2, 1, 1500, 2250, 0, 1})
        .event(StoredEvent{3, 1, 3000, 3750, 0, 1})
        .tempo(testkit::TempoEntry{})
        .build();
}

TEST(MigrationPlanningTest, PartOfASong)
{
    const testkit::SyntheticSong s = threeTracks();
    const ProjectChoice choice{s.image, s.project};
    const std::vector<TrackGroup> groups = {
        {"g1", "Baixo", {"1-1", "2-1", "9-9"}, 3, 0, {}, false},
        {"g2", "Teclado", {"3-1", "1-1"}, 5, 0, {}, false},
    };
    const MigrationPart all = MigrationPlanning::part(choice, groups, std::set<QString>{}, 24000, QString("Tema"),
                                                      "Tema 2", std::nullopt, std::set<QString>{"1-1"});
    ASSERT_EQ(all.items.size(), 4u); // an empty selection keeps everything; "9-9" is not in the song
    EXPECT_EQ(all.items[0].folder, "Tema 2/01 Baixo");
    EXPECT_EQ(all.items[0].prefix, "01 Baixo");
    EXPECT_EQ(all.items[0].group, "Baixo");
    EXPECT_EQ(all.items[2].folder, "Tema 2/02 Teclado");
    EXPECT_EQ(all.colorOf, (std::map<QString, std::int64_t>{{"1-1", 3}, {"2-1", 3}, {"9-9", 3}, {"3-1", 5}}));
    EXPECT_EQ(all.mix, (std::set<QString>{"1-1"}));
    EXPECT_EQ(all.offsetSamples, 24000);
    EXPECT_EQ(all.prefix, QString("Tema"));

    const MigrationPart marked = MigrationPlanning::part(choice, groups, std::set<QString>{"3-1"}, 0, std::nullopt,
                                                         QString(), std::nullopt, std::nullopt);
    ASSERT_EQ(marked.items.size(), 1u);
    EXPECT_EQ(marked.items[0].folder, "02 Teclado");

    // Joined with the song's own links: tracks 1 and 2 become one stereo item.
    const MigrationPart paired = MigrationPlanning::part(choice, groups, std::nullopt, 0, std::nullopt, QString(),
                                                         std::set<int>{1}, std::nullopt);
    ASSERT_EQ(paired.items.size(), 3u);
    EXPECT_EQ(paired.items[0].tracks.size(), 2u);
}

TEST(MigrationPlanningTest, CombineRows)
{
    const testkit::SyntheticSong s = threeTracks();
    const testkit::SyntheticSong other =
        SongBuilder(0).name("Outra").take(1, randomTakePayload(1, 9)).event(StoredEvent{1, 1, 0, 100, 0, 1}).build();
    const auto variant = [&](const QString& id, int tenths, int rate) {
        ProjectChoice c{s.image, s.project};
        c.project.id = id;
        c.project.sampleRate = rate;
        if (tenths == 0)
            c.project.metadata.tempoCandidates.clear();
        else
            c.project.metadata.tempoCandidates.front().bpmTenths = tenths;
        return c;
    };
    const ChoiceList choices = {variant("a", 1200, 48000), variant("b", 1200, 48000),
                                variant("c", 1201, 48000), variant("d", 1200, 44100),
                                variant("e", 0, 48000),    ProjectChoice{other.image, other.project}};
    const auto included = [&](const std::optional<QString>& selected) {
        QString marks;
        for (const CombinePart& row : MigrationPlanning::combineRows(choices, selected))
            marks += row.include ? '+' : '-';
        return marks;
    };
    EXPECT_EQ(included(QString("a")), "++----");
    EXPECT_EQ(included(QString("e")), "----+-"); // no tempo matches only no tempo
    EXPECT_EQ(included(other.project.id), "-----+");
    EXPECT_EQ(included(std::nullopt), "------");
    for (const CombinePart& row : MigrationPlanning::combineRows(choices, QString("a")))
        EXPECT_EQ(row.offset, 0);
}

} // namespace
} // namespace tapegrove

#include "ui/song_rules.h"

#include "testing/backup_builder.h"
#include "testing/record_builders.h"
#include "testing/song_values.h"

#include <gtest/gtest.h>

namespace tapegrove {
namespace {

using testkit::event;
using testkit::song;
using testkit::vtrack;

MusicProject named(const QString& name, const QString& vsName)
{
    MusicProject project = song(QStringLiteral("s"), {});
    project.name = name;
    project.vsName = vsName;
    return project;
}

TempoCandidate tempo(int tenths, int beatCode)
{
    TempoCandidate candidate;
    candidate.bpmTenths = tenths;
    candidate.beatCode = beatCode;
    return candidate;
}

TEST(SongRules, ListDetailTruncatesTheRate)
{
    struct Row {
        int mode;
        int rate;
        int tracks;
        const char* text;
    };
    const Row rows[] = {
        {1, 44100, 37, "MT2 · 44 kHz · 37 V-Tracks"},
        {0, 48000, 0, "MT1 · 48 kHz · 0 V-Tracks"},
        {5, 32000, 1, "MTP · 32 kHz · 1 V-Tracks"},
        {3, 44100, 2, "Não suportado (3) · 44 kHz · 2 V-Tracks"},
    };
    for (const Row& row : rows) {
        MusicProject project = song(QStringLiteral("s"), {});
        project.mode = row.mode;
        project.sampleRate = row.rate;
        for (int i = 0; i < row.tracks; ++i)
            project.tracks.push_back(vtrack(1, i + 1, {}));
        EXPECT_EQ(SongRules::listDetail(project), QString::fromUtf8(row.text)) << row.text;
    }
}

TEST(SongRules, OriginAndRecorderNameOnlyAfterARename)
{
    struct Row {
        const char* name;
        const char* vsName;
        const char* origin;
        const char* recorder;
        const char* initial;
    };
    const Row rows[] = {
        {"BALADA", "BALADA", "CD1", "", ""},
        {"Balada final", "BALADA", "VS: BALADA · CD1", "VS: BALADA", "Balada final"},
        // Exact comparison: case counts.
        {"balada", "BALADA", "VS: BALADA · CD1", "VS: BALADA", "balada"},
    };
    for (const Row& row : rows) {
        const MusicProject project = named(QString::fromUtf8(row.name), QString::fromUtf8(row.vsName));
        EXPECT_EQ(SongRules::listOrigin(project, QStringLiteral("CD1")), QString::fromUtf8(row.origin)) << row.name;
        EXPECT_EQ(SongRules::recorderName(project), QString::fromUtf8(row.recorder)) << row.name;
        const SongRules::RenameTexts texts = SongRules::renameTexts(project);
        EXPECT_EQ(texts.title, QStringLiteral("Nome da música"));
        EXPECT_EQ(texts.detail, QStringLiteral("No VS: ") + project.vsName);
        EXPECT_EQ(texts.placeholder, project.vsName);
        EXPECT_EQ(texts.initial, QString::fromUtf8(row.initial)) << row.name;
    }
}

TEST(SongRules, DamageMark)
{
    const QByteArray backup = testkit::BackupBuilder()
                                  .record(QStringLiteral("SONG"), testkit::SongRecord{QStringLiteral("X")}.bytes())
                                  .record(QStringLiteral("EVENTLST"), testkit::EventListRecord{}.bytes())
                                  .bytes();
    const auto imageWith = [&](std::vector<std::int64_t> bad) {
        ArchiveVolume volume = testkit::volumeOf(backup);
        volume.bad = std::move(bad);
        return ArchiveImage(volume);
    };
    // One page of take at byte 32768: sectors 16 to 31.
    MusicProject healthy = song(QStringLiteral("s"), {vtrack(1, 1, {event(0, 32768, 0, QStringLiteral("TAKE0001"))})},
                                {{QStringLiteral("TAKE0001"), 1}});
    MusicProject withIssue = healthy;
    withIssue.issues = {QStringLiteral("Take ausente")};

    struct Row {
        const char* name;
        const MusicProject* project;
        std::vector<std::int64_t> bad;
        bool damaged;
    };
    const Row rows[] = {
        {"clean image, no issues", &healthy, {}, false},
        {"one issue is enough", &withIssue, {}, true},
        {"bad sectors outside the takes", &healthy, {2, 4000}, false},
        {"a bad sector inside a take", &healthy, {20}, true},
    };
    for (const Row& row : rows)
        EXPECT_EQ(SongRules::damaged(imageWith(row.bad), *row.project), row.damaged) << row.name;
}

TEST(SongRules, ActionBar)
{
    struct Row {
        const char* name;
        bool busy;
        bool selection;
        int songs;
        SongRules::BarState state;
    };
    const Row rows[] = {
        {"empty list", false, false, 0, {true, false, false, false}},
        {"songs, none selected", false, false, 3, {true, false, true, true}},
        {"songs and a selection", false, true, 3, {true, true, true, true}},
        {"busy", true, true, 3, {false, false, false, false}},
    };
    for (const Row& row : rows) {
        const SongRules::BarState state = SongRules::bar(row.busy, row.selection, row.songs);
        EXPECT_EQ(state.enabled, row.state.enabled) << row.name;
        EXPECT_EQ(state.remove, row.state.remove) << row.name;
        EXPECT_EQ(state.duplicates, row.state.duplicates) << row.name;
        EXPECT_EQ(state.clear, row.state.clear) << row.name;
    }
}

TEST(SongRules, Pills)
{
    MusicProject project = song(QStringLiteral("s"), {vtrack(1, 1, {}), vtrack(2, 1, {})});
    project.mode = 1;
    EXPECT_EQ(SongRules::pills(project), (QStringList{"MT2", "44 kHz", "2 V-Tracks"}));
    project.metadata.tempoCandidates = {tempo(1200, 0x10 | 3), tempo(900, 2)};
    EXPECT_EQ(SongRules::pills(project),
              (QStringList{"MT2", "44 kHz", QString::fromUtf8("120 BPM · 4/4"), "2 V-Tracks"}));
    project.metadata.tempoCandidates = {tempo(1335, 0x18 | 5)};
    project.sampleRate = 32000;
    project.mode = 3;
    EXPECT_EQ(SongRules::pills(project), (QStringList{QString::fromUtf8("Não suportado (3)"), "32 kHz",
                                                      QString::fromUtf8("134 BPM · 6/8"), "2 V-Tracks"}));
}

TEST(SongRules, IntegrityBadgeAndSceneCount)
{
    const SongRules::IntegrityBadge clean = SongRules::integrity(0, 0);
    EXPECT_EQ(clean.text, QString::fromUtf8("Backup íntegro"));
    EXPECT_EQ(clean.symbol, QStringLiteral("checkmark.seal.fill"));
    EXPECT_FALSE(clean.warning);
    const SongRules::IntegrityBadge warned = SongRules::integrity(2, 1);
    EXPECT_EQ(warned.text, QStringLiteral("3 aviso(s)"));
    EXPECT_EQ(warned.symbol, QStringLiteral("exclamationmark.triangle.fill"));
    EXPECT_TRUE(warned.warning);

    struct Row {
        int scenes;
        const char* segment;
    };
    for (const Row& row : {Row{0, "Cenas (0)"}, Row{1, "Cenas (0)"}, Row{2, "Cenas (1)"}, Row{9, "Cenas (8)"}}) {
        const QStringList titles = SongRules::tabTitles(row.scenes);
        ASSERT_EQ(titles.size(), 4);
        EXPECT_EQ(titles[0], QStringLiteral("Pistas"));
        EXPECT_EQ(titles[1], QString::fromUtf8(row.segment));
        EXPECT_EQ(titles[2], QString::fromUtf8("Relatório"));
        EXPECT_EQ(titles[3], QStringLiteral("Mixer"));
    }
}

} // namespace
} // namespace tapegrove

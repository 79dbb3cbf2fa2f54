#include "model/export_planning.h"

#include "testing/error_text.h"
#include "testing/file_fixtures.h"
#include "testing/limited_folder.h"
#include "testing/qt_printers.h"
#include "testing/song_values.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace tapegrove {
namespace {

using ExportPlanning::createExportRoot;
using ExportPlanning::folderName;
using ExportPlanning::pairUp;
using ExportPlanning::tempoSummary;
using testkit::errorOf;
using testkit::tempoEntry;

AudioTrack track(int number, int vtrack, std::optional<QString> name = std::nullopt)
{
    return AudioTrack{number, vtrack, {AudioEvent{0, 100, 0, QStringLiteral("TAKE0001")}}, std::move(name)};
}

ExportItem mono(int number, int vtrack, const QString& folder = QStringLiteral("01 G"))
{
    return ExportItem{{track(number, vtrack)}, folder, folder, QStringLiteral("G")};
}

TEST(ExportItemTest, StemsOfMonoAndStereoItems)
{
    const QString prefix = QStringLiteral("01 Guitarras");
    struct Case {
        std::vector<AudioTrack> tracks;
        QString expected;
    };
    const std::vector<Case> cases = {
        {{track(3, 1)}, QStringLiteral("01 Guitarras - P03 V01")},
        {{track(3, 1, QStringLiteral("Violão base"))}, QStringLiteral("01 Guitarras - Violão base (P03 V01)")},
        {{track(3, 1, QString())}, QStringLiteral("01 Guitarras - P03 V01")},
        {{track(5, 2), track(6, 2)}, QStringLiteral("01 Guitarras - P05-06 V02 estereo")},
        {{track(5, 2, QStringLiteral("Teclado")), track(6, 2, QStringLiteral("ignorado"))},
         QStringLiteral("01 Guitarras - Teclado (P05-06 V02)")},
        {{track(5, 2), track(6, 2, QStringLiteral("só a direita"))},
         QStringLiteral("01 Guitarras - P05-06 V02 estereo")},
        {{track(12, 16, QStringLiteral("a/b $1"))}, QStringLiteral("01 Guitarras - a_b _1 (P12 V16)")},
    };
    for (const Case& c : cases)
        EXPECT_EQ((ExportItem{c.tracks, prefix, prefix, QStringLiteral("G")}.base()), c.expected);
}

TEST(ExportItemTest, LongNamesLoseTheirEndButKeepTheTrackNumbers)
{
    // Eighty characters of three bytes each in the folder and in the V-Track names.
    const QString cjk = QString(80, QChar(0x58F0));
    const QString folder = folderName(0, cjk);
    EXPECT_EQ(folder, QStringLiteral("01 ") + cjk) << "fits, so not cut";
    for (const QString& prefix : {folder, folderName(0, cjk.left(40))}) {
        const QString a = ExportItem{{track(3, 1, cjk + QStringLiteral("A"))}, prefix, prefix, cjk}.base();
        const QString b = ExportItem{{track(4, 1, cjk + QStringLiteral("B"))}, prefix, prefix, cjk}.base();
        EXPECT_LE((a + QStringLiteral(".wav")).toUtf8().size(), 255);
        EXPECT_GT((a + QStringLiteral(".wav")).toUtf8().size(), 250);
        EXPECT_TRUE(a.endsWith(QStringLiteral(" (P03 V01)"))) << a.toStdString();
        EXPECT_TRUE(b.endsWith(QStringLiteral(" (P04 V01)"))) << b.toStdString();
        EXPECT_NE(a, b);
    }
    const QString shortPrefix = folderName(0, cjk.left(40));
    EXPECT_TRUE(ExportItem({{track(3, 1, cjk)}, shortPrefix, shortPrefix, cjk})
                    .base()
                    .startsWith(shortPrefix + QStringLiteral(" - ") + cjk.left(10)));

    // A cut never splits a character made of a letter and its combining mark.
    QString decomposed;
    for (int i = 0; i < 80; ++i)
        decomposed += QStringLiteral("e\u0301");
    ExportItem marks{{track(1, 1, decomposed)}, shortPrefix, shortPrefix, cjk};
    const QString stem = marks.base();
    EXPECT_LE((stem + QStringLiteral(".wav")).toUtf8().size(), 255);
    const QString namePart = stem.mid(shortPrefix.size() + 3).chopped(QStringLiteral(" (P01 V01)").size());
    EXPECT_EQ(namePart.size() % 2, 0) << "an accent was cut from its letter";

    // Accented names of eighty characters stay whole.
    const QString accented = QString(80, QChar(0x00E7));
    ExportItem latin{{track(1, 1, accented)}, QStringLiteral("01 Voz"), QStringLiteral("01 Voz"), accented};
    EXPECT_EQ(latin.base(), QStringLiteral("01 Voz - ") + accented + QStringLiteral(" (P01 V01)"));
}

TEST(ExportPlanningTest, FolderNames)
{
    struct Case {
        int n;
        QString name;
        QString expected;
    };
    const std::vector<Case> cases = {
        {0, QStringLiteral("Pista(s) 1-2 · V-Track(s) 4"), QStringLiteral("01 Pista(s) 1-2 - V-Track(s) 4")},
        {9, QStringLiteral("Voz"), QStringLiteral("10 Voz")},
        {99, QStringLiteral("Voz"), QStringLiteral("100 Voz")},
        {2, QStringLiteral("Baixo – take 2"), QStringLiteral("03 Baixo - take 2")},
        {0, QStringLiteral("AC/DC $1 *"), QStringLiteral("01 AC_DC _1 _")},
        {0, QString(), QStringLiteral("01 Projeto")},
        {4, QStringLiteral("Coração"), QStringLiteral("05 Coração")},
    };
    for (const Case& c : cases)
        EXPECT_EQ(folderName(c.n, c.name), c.expected) << c.name.toStdString();

    // Eighty four-byte letters pass 255 bytes and are cut.
    const QString letters = QString::fromUcs4(std::u32string(80, U'\U00020000').c_str());
    const QString folder = folderName(0, letters);
    EXPECT_LE(folder.toUtf8().size(), 255);
    EXPECT_TRUE(folder.startsWith(QStringLiteral("01 ")));
    EXPECT_EQ(folder.toUtf8().size(), 3 + 63 * 4);
}

TEST(ExportPlanningTest, PairUp)
{
    struct Case {
        const char* what;
        std::vector<ExportItem> items;
        std::set<int> links;
        std::vector<std::vector<int>> expected; // track numbers per output item
    };
    const std::vector<Case> cases = {
        {"linked 1 and 2", {mono(1, 1), mono(2, 1)}, {1}, {{1, 2}}},
        {"not linked", {mono(1, 1), mono(2, 1)}, {}, {{1}, {2}}},
        {"2 and 3 never pair", {mono(2, 1), mono(3, 1)}, {1, 2, 3}, {{2}, {3}}},
        {"different V-Tracks", {mono(1, 1), mono(2, 2)}, {1}, {{1}, {2}}},
        {"different folders",
         {mono(1, 1, QStringLiteral("01 A")), mono(2, 1, QStringLiteral("02 B"))},
         {1},
         {{1}, {2}}},
        {"right before left", {mono(2, 1), mono(1, 1)}, {1}, {{2}, {1}}},
        {"the earlier partner wins", {mono(1, 1), mono(2, 1), mono(2, 1)}, {1}, {{1, 2}, {2}}},
        {"order kept around a pair",
         {mono(5, 1), mono(1, 1), mono(3, 1), mono(2, 1), mono(4, 1)},
         {1, 3},
         {{5}, {1, 2}, {3, 4}}},
        {"empty", {}, {1}, {}},
    };
    for (const Case& c : cases) {
        const std::vector<ExportItem> result = pairUp(c.items, c.links);
        std::vector<std::vector<int>> numbers;
        for (const ExportItem& item : result) {
            numbers.emplace_back();
            for (const AudioTrack& t : item.tracks)
                numbers.back().push_back(t.track);
        }
        EXPECT_EQ(numbers, c.expected) << c.what;
    }

    // The pair keeps the left item's folder, prefix and group; stereo input passes unchanged.
    ExportItem left = mono(1, 3);
    left.prefix = QStringLiteral("esquerda");
    left.group = QStringLiteral("Grupo E");
    ExportItem right = mono(2, 3);
    right.prefix = QStringLiteral("direita");
    right.group = QStringLiteral("Grupo D");
    const ExportItem stereo{
        {track(7, 1), track(8, 1)}, QStringLiteral("01 G"), QStringLiteral("p"), QStringLiteral("g")};
    const std::vector<ExportItem> result = pairUp({left, right, stereo}, {1, 7});
    ASSERT_EQ(result.size(), 2u);
    EXPECT_EQ(result[0], (ExportItem{{left.tracks[0], right.tracks[0]}, left.folder, left.prefix, left.group}));
    EXPECT_EQ(result[1], stereo);
    const std::vector<ExportItem> unchanged{left, right, stereo};
    EXPECT_EQ(pairUp(unchanged, {}), unchanged);
}

TEST(ExportPlanningTest, RootFoldersAreAlwaysNew)
{
    QTemporaryDir dir;
    const QString parent = dir.path();
    const auto root = [&](const QString& song, std::optional<QString> bpm, const QString& format) {
        return QFileInfo(createExportRoot(parent, song, bpm, format)).fileName();
    };
    EXPECT_EQ(root(QStringLiteral("A"), QStringLiteral("120 BPM"), QStringLiteral("WAV")),
              QStringLiteral("A - 120 BPM (WAV)"));
    EXPECT_EQ(root(QStringLiteral("A"), QStringLiteral("120 BPM"), QStringLiteral("WAV")),
              QStringLiteral("A - 120 BPM 2 (WAV)"));
    EXPECT_EQ(root(QStringLiteral("A"), QStringLiteral("120 BPM"), QStringLiteral("WAV")),
              QStringLiteral("A - 120 BPM 3 (WAV)"));
    EXPECT_EQ(root(QStringLiteral("Minha Musica"), std::nullopt, QStringLiteral("WAV")),
              QStringLiteral("Minha Musica (WAV)"));
    EXPECT_EQ(root(QStringLiteral("Minha Musica"), std::nullopt, QStringLiteral("Project")),
              QStringLiteral("Minha Musica Project"));
    EXPECT_EQ(root(QStringLiteral("Minha Musica"), std::nullopt, QStringLiteral("Project")),
              QStringLiteral("Minha Musica 2 Project"));

    // A plain file and a dangling link take a name just as a folder does.
    QFile file(QDir(parent).filePath(QStringLiteral("B (WAV)")));
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.close();
    ASSERT_TRUE(QFile::link(QStringLiteral("/nao/existe"), QDir(parent).filePath(QStringLiteral("B 2 (WAV)"))));
    EXPECT_EQ(root(QStringLiteral("B"), std::nullopt, QStringLiteral("WAV")), QStringLiteral("B 3 (WAV)"));
    EXPECT_TRUE(QFileInfo(QDir(parent).filePath(QStringLiteral("B (WAV)"))).isFile());

    // A long song name loses its end, never the tempo, the number or the kind.
    const QString longSong = QString(80, QChar(0x58F0)) + QString(10, QChar(0x00E9));
    const QString first = root(longSong, QStringLiteral("92.5 BPM"), QStringLiteral("WAV"));
    const QString second = root(longSong, QStringLiteral("92.5 BPM"), QStringLiteral("WAV"));
    EXPECT_LE(first.toUtf8().size(), 255);
    EXPECT_TRUE(first.endsWith(QStringLiteral(" - 92.5 BPM (WAV)")));
    EXPECT_TRUE(second.endsWith(QStringLiteral(" - 92.5 BPM 2 (WAV)")));
}

TEST(ExportPlanningTest, RootFolderFailuresCreateNothing)
{
    QTemporaryDir dir;
    const QString missing = dir.filePath(QStringLiteral("falta"));
    EXPECT_EQ(errorOf([&] { createExportRoot(missing, QStringLiteral("A"), std::nullopt, QStringLiteral("WAV")); }),
              QStringLiteral("Falha ao criar ") + missing + QStringLiteral("/A (WAV): No such file or directory."));
    EXPECT_FALSE(QFileInfo::exists(missing));

    const testkit::LimitedFolder locked = testkit::LimitedFolder::readOnly(dir.path());
    if (!locked.available())
        GTEST_SKIP() << "no read-only folder on this machine";
    // "Permission denied" for a user, "Read-only file system" for root.
    const QString message =
        errorOf([&] { createExportRoot(locked.path(), QStringLiteral("A"), std::nullopt, QStringLiteral("WAV")); });
    EXPECT_TRUE(message.startsWith(QStringLiteral("Falha ao criar ") + locked.path() + QStringLiteral("/A (WAV): ")))
        << message.toStdString();
    EXPECT_TRUE(testkit::folderEntries(locked.path()).isEmpty());
}

TEST(ExportPlanningTest, TempoSummaries)
{
    struct Case {
        std::vector<TempoCandidate> entries;
        std::optional<QString> label;
        QStringList lines;
    };
    const QString first = QStringLiteral(" (lido do backup, interpretação preliminar)");
    const std::vector<Case> cases = {
        {{}, std::nullopt, {QStringLiteral("Andamento: não encontrado no backup.")}},
        {{tempoEntry(1200, 0, 19), tempoEntry(1200, 4, 19), tempoEntry(925, 16, 18)},
         QStringLiteral("120 BPM"),
         {QStringLiteral("Andamento: 120 BPM · compasso 4/4") + first,
          QStringLiteral("   muda no compasso 17: 92.5 BPM · 3/4")}},
        {{tempoEntry(925, 0, 29)},
         QStringLiteral("92.5 BPM"),
         {QStringLiteral("Andamento: 92.5 BPM · compasso 6/8") + first}},
        // Compared with the last entry that made a line, not the one before.
        {{tempoEntry(1200, 0, 19), tempoEntry(1000, 2, 19), tempoEntry(1000, 3, 19), tempoEntry(1200, 5, 19)},
         QStringLiteral("120 BPM"),
         {QStringLiteral("Andamento: 120 BPM · compasso 4/4") + first,
          QStringLiteral("   muda no compasso 3: 100 BPM · 4/4"),
          QStringLiteral("   muda no compasso 6: 120 BPM · 4/4")}},
        {{tempoEntry(1200, 0, 19), tempoEntry(1200, 9, 19)},
         QStringLiteral("120 BPM"),
         {QStringLiteral("Andamento: 120 BPM · compasso 4/4") + first}},
        {{tempoEntry(2500, 0, 0), tempoEntry(250, 1, 8)},
         QStringLiteral("250 BPM"),
         {QStringLiteral("Andamento: 250 BPM · compasso 1/1") + first,
          QStringLiteral("   muda no compasso 2: 25 BPM · 1/2")}},
    };
    for (const Case& c : cases) {
        MusicProject song;
        song.metadata.tempoCandidates = c.entries;
        const ExportPlanning::TempoSummary summary = tempoSummary(song);
        EXPECT_EQ(summary.shortLabel, c.label);
        EXPECT_EQ(summary.lines, c.lines);
    }
}

} // namespace
} // namespace tapegrove

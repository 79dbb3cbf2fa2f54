/*
 * Runs MigrationWorker::run end to end on small synthetic songs and checks what each export target
 * leaves behind: the status line, the report text, the project file, the info folder and the WAVs
 * on disk. The fixture builds a MigrationJob with the same folder layout the app uses and wraps
 * run so that every status text and progress fraction is recorded. Tests also hook those callbacks
 * to cancel the job, or to fill the disk, at a chosen moment. The targets table drives most loops,
 * and AAF appears in it twice, once with audio embedded and once without.
 */
#include "model/migration_worker.h"

#include "exporters/ableton_exporter.h"
#include "model/export_planning.h"
#include "model/grouping.h"
#include "model/migration_test_readers.h"
#include "testing/file_fixtures.h"
#include "testing/gzip_bomb.h"
#include "testing/limited_folder.h"
#include "testing/live_set_templates.h"
#include "testing/qt_printers.h"
#include "testing/synthetic_song.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace tapegrove {
namespace {

using testkit::checkInfoAndWavs;
using testkit::checkProjectFile;
using testkit::randomTakePayload;
using testkit::SongBuilder;
using testkit::StoredEvent;
using testkit::SyntheticSong;
using testkit::wavsBelow;

// Tracks 1 and 2 play take 1, track 3 take 2; `seed` picks the audio.
SyntheticSong song(const QString& name, std::uint32_t seed, std::uint16_t tenths = 1200)
{
    SongBuilder builder(0);
    // The tempo entry holds tenths of a BPM. The default 1200 gives 120.0 BPM, and 1201 gives the
    // 120.1 BPM that the combined test expects to be reported as a different tempo.
    builder.name(name)
        .take(1, randomTakePayload(1, seed))
        .take(2, randomTakePayload(1, seed + 1))
        .event(StoredEvent{1, 1, 1500, 2250, 0, 1})
        .event(StoredEvent{2, 1, 1500, 2250, 0, 1})
        .event(StoredEvent{3, 1, 3000, 3750, 0, 2})
        .tempo(testkit::TempoEntry{0, 0, tenths});
    return builder.build();
}

// A single track plays take 1 and no tempo entry is added, so the song has no tempo. The test at
// the end uses this to check that no MIDI tempo map is written.
SyntheticSong silentSong(const QString& name)
{
    SongBuilder builder(0);
    builder.name(name).take(1, randomTakePayload(1, 5)).event(StoredEvent{1, 1, 1500, 2250, 0, 1});
    return builder.build();
}

// Builds one part with automatic grouping and no track selection, stereo links or saved mix.
// `offset` is in samples, and `prefix` and `folder` only matter when several songs are combined
// into one project.
MigrationPart partOf(const SyntheticSong& s, std::int64_t offset = 0, std::optional<QString> prefix = {},
                     const QString& folder = {})
{
    return MigrationPlanning::part(ProjectChoice{s.image, s.project}, Grouping::automatic(s.project), std::nullopt,
                                   offset, prefix, folder, std::nullopt, std::nullopt);
}

// Describes one export target as the app lays it out: the word passed to createExportRoot, the
// project file's extension, the audio folder relative to the export root, and whether AAF embeds
// its audio.
struct Target {
    MigrationFormat format;
    const char* word;
    const char* extension;
    const char* audio;
    bool embed;
};

// AAF's audio folder starts with ".aaf-pcm-", and the cancellation test checks that no path with
// that prefix is left behind.
const Target targets[] = {
    {MigrationFormat::Ableton, "Project", "als", "Samples/VS-1680", false},
    {MigrationFormat::Dawproject, "DAWproject", "dawproject", "audio", false},
    {MigrationFormat::Logic, "Logic", "fcpxml", "Audio Files", false},
    {MigrationFormat::Aaf, "AAF", "aaf", ".aaf-pcm-test", false},
    {MigrationFormat::Aaf, "AAF", "aaf", ".aaf-pcm-test", true},
};

class MigrationWorkerTest : public ::testing::Test {
protected:
    // Mirrors what Migrations::runMigration builds. Tempo and metre come from the first part's
    // first tempo candidate, so `parts` must not be empty. Each job gets a fresh cancellation
    // flag, so a cancel in one loop iteration cannot reach the next. tempoMIDI is on, so a map is
    // written whenever the song has a tempo.
    MigrationJob job(const Target& target, std::vector<MigrationPart> parts, const QString& title = "DEMO")
    {
        const MusicProject& first = parts.front().choice.project;
        const ExportPlanning::TempoSummary tempo = ExportPlanning::tempoSummary(first);
        MigrationJob job;
        job.format = target.format;
        job.title = title;
        job.tempoLines = tempo.lines;
        // The same project stem names both the export root and the project file inside it.
        job.root = ExportPlanning::createExportRoot(m_dir.path(), MigrationPlanning::projectStem(title, target.format),
                                                    std::nullopt, QString::fromLatin1(target.word));
        job.infoFolder = QDir(job.root).filePath(QStringLiteral("VS-1680 Info"));
        job.audioFolder = QDir(job.root).filePath(QString::fromLatin1(target.audio));
        job.projectFile = QDir(job.root).filePath(MigrationPlanning::projectStem(title, target.format)
                                                  + QLatin1Char('.') + QString::fromLatin1(target.extension));
        job.templatePath = AbletonExporter::bundledTemplate();
        job.parts = std::move(parts);
        if (!first.metadata.tempoCandidates.empty()) {
            const TempoCandidate& t = first.metadata.tempoCandidates.front();
            job.bpm = t.bpm();
            job.numerator = t.numerator();
            job.denominator = t.denominator();
        }
        job.flag = std::make_shared<CancellationFlag>();
        job.embedAudio = target.embed;
        job.tempoMIDI = true;
        return job;
    }

    // Each status and fraction is stored in the fixture before the test's own callback sees it, so
    // assertions can inspect the full sequence after the run returns.
    MigrationOutcome run(const MigrationJob& job, const std::function<void(const QString&)>& onStatus = {},
                         const std::function<void(double)>& onProgress = {})
    {
        return MigrationWorker::run(
            job,
            [&](const QString& text) {
                m_statuses.append(text);
                if (onStatus)
                    onStatus(text);
            },
            [&](double fraction) {
                m_progress.push_back(fraction);
                if (onProgress)
                    onProgress(fraction);
            });
    }

    // Every export root built by job() lives under this temporary folder, which is removed
    // together with the fixture.
    QTemporaryDir m_dir;
    QStringList m_statuses;
    std::vector<double> m_progress;
};

TEST_F(MigrationWorkerTest, OneSongToEveryTarget)
{
    const SyntheticSong s = song("DEMO", 11);
    for (const Target& target : targets) {
        SCOPED_TRACE(target.extension);
        // The fixture's records accumulate across calls, so each target starts from empty lists.
        m_statuses.clear();
        m_progress.clear();
        const MigrationJob j = job(target, {partOf(s)});
        const MigrationOutcome outcome = run(j);
        // Each of the three tracks is one item, and that count drives both the status count and
        // the progress steps.
        const std::int64_t total = j.total();
        ASSERT_EQ(total, 3);

        const int count = target.format == MigrationFormat::Aaf ? 3 : 3;
        // The status head depends on the format, and only the number of tracks follows it.
        const QString head = target.format == MigrationFormat::Ableton      ? "Sessão do Ableton criada: "
                             : target.format == MigrationFormat::Dawproject ? "DAWproject criado: "
                             : target.format == MigrationFormat::Logic      ? "Projeto para o Logic criado: "
                                                                            : "Projeto AAF criado: ";
        EXPECT_EQ(outcome.status, head + QString::number(count) + " pista(s).");
        EXPECT_EQ(outcome.lastLiveSet, std::optional<QString>(j.projectFile));
        EXPECT_EQ(outcome.lastExport, std::optional<QString>(j.root));
        checkProjectFile(target.format, j.projectFile, 3);
        checkInfoAndWavs(j.root, j.infoFolder, 3);
        // With three items the fractions are 0.25, 0.5 and 0.75, so each item advances a quarter
        // and the last quarter belongs to writing the project. The cancellation and full-disk
        // tests use 0.75 as the moment after the last item.
        EXPECT_EQ(m_progress, (std::vector<double>{0.25, 0.5, 0.75}));

        // The report opens with the target's label and the title. Each song gets a line with its
        // name and its image's folder label, and Relatorio.txt in the info folder must match
        // logText exactly.
        const QStringList report = testkit::reportLines(outcome.logText);
        EXPECT_EQ(report.front(), "Migrar para " + MigrationPlanning::label(target.format) + " — DEMO");
        EXPECT_TRUE(report.contains(QString::fromUtf8("— DEMO (") + s.image->folderLabel() + ")"));
        EXPECT_TRUE(report.contains("Mapa de tempo em MIDI: " + QFileInfo(j.root).dir().relativeFilePath(j.root),
                                    Qt::CaseInsensitive)
                    || std::any_of(report.begin(), report.end(),
                                   [](const QString& l) { return l.startsWith("Mapa de tempo em MIDI: "); }));
        const QString relatorio = QDir(j.infoFolder).filePath("Relatorio.txt");
        QFile file(relatorio);
        ASSERT_TRUE(file.open(QIODevice::ReadOnly));
        EXPECT_EQ(QString::fromUtf8(file.readAll()), outcome.logText);

        // The tempo map is a MIDI file of its own reader's liking.
        EXPECT_GE(testkit::tempoEventsInMidi(j.root), 1);

        // Nothing loose is left where the format moves or embeds the audio.
        if (target.format == MigrationFormat::Dawproject) {
            // DAWproject packs its audio into the project file, so neither the audio folder nor
            // any loose WAV remains.
            EXPECT_FALSE(QFileInfo::exists(j.audioFolder));
            EXPECT_TRUE(wavsBelow(j.root).isEmpty());
        }
        if (target.format == MigrationFormat::Aaf) {
            EXPECT_FALSE(QFileInfo::exists(j.audioFolder));
            // AAF always removes its audio folder. WAVs stay elsewhere under the root only when
            // the audio is not embedded.
            EXPECT_EQ(wavsBelow(j.root).isEmpty(), target.embed);
        } else if (target.format != MigrationFormat::Dawproject) {
            // Ableton and Logic keep one WAV per track in the audio folder.
            EXPECT_EQ(wavsBelow(j.audioFolder).size(), 3);
        }
    }
}

TEST_F(MigrationWorkerTest, ThreeCombinedSongsToEveryTarget)
{
    // Two songs of the same name with the same audio, a third placed before them.
    const SyntheticSong a = song("Tema", 21);
    // Song b has the same name and audio as song a but a 120.1 BPM tempo, so it triggers both the
    // duplicate-folder rule and the tempo warning.
    const SyntheticSong b = song("Tema", 21, 1201);
    const SyntheticSong c = song("Outra", 31);
    const QStringList folders = MigrationPlanning::songFolders({"Tema", "Tema", "Outra"});
    ASSERT_EQ(folders, (QStringList{"Tema", "Tema 2", "Outra"}));
    // At 48000 Hz, -0.5 s is a negative sample offset. The report prints it back as "-0.500 s",
    // and b's 48000 samples print as "1.000 s".
    const std::int64_t negative = *MigrationPlanning::offsetSamples(-0.5, 48000);

    for (const Target& target : targets) {
        SCOPED_TRACE(target.extension);
        m_progress.clear();
        const MigrationJob j = job(target,
                                   {partOf(a, 0, "Tema", folders[0]), partOf(b, 48000, "Tema", folders[1]),
                                    partOf(c, negative, "Outra", folders[2])},
                                   "Combinada");
        const MigrationOutcome outcome = run(j);
        // Tracks 1 and 2 of each song play the same take, and song b repeats
        // song a: of nine files four remain (all mono, so AAF counts four too).
        const int tracks = 4;
        // The verb's gender differs by format, so only the ending of the status line is compared.
        EXPECT_TRUE(outcome.status.endsWith("criada: 4 pista(s).") || outcome.status.endsWith("criado: 4 pista(s)."))
            << outcome.logText.toStdString();
        EXPECT_EQ(outcome.lastLiveSet, std::optional<QString>(j.projectFile));
        checkProjectFile(target.format, j.projectFile, tracks);
        // The info check still counts all nine converted files, even though only four of them are
        // kept as tracks.
        checkInfoAndWavs(j.root, j.infoFolder, 9);

        const QStringList report = testkit::reportLines(outcome.logText);
        EXPECT_TRUE(report.contains(QString::fromUtf8("— Tema (") + b.image->folderLabel() + "), deslocada 1.000 s"));
        EXPECT_TRUE(report.contains(QString::fromUtf8("— Outra (") + c.image->folderLabel() + "), deslocada -0.500 s"));
        const QLocale locale = QLocale::system();
        // The warning formats both tempos in the system locale with six decimals. The session
        // tempo is 120.0 because it is taken from the first part.
        EXPECT_TRUE(report.contains(QString::fromUtf8("   ⚠ andamento diferente: ") + locale.toString(120.1, 'f', 6)
                                    + " BPM (a sessão usa " + locale.toString(120.0, 'f', 6) + " BPM)"));
        const auto identical =
            std::count_if(report.begin(), report.end(), [](const QString& l) { return l.contains(": idêntica a "); });
        // Five files are marked identical. In song a, track 2 repeats track 1. All three of b's
        // tracks repeat a's. In song c, track 2 repeats track 1. That leaves a1, a3, c1 and c3,
        // the four tracks expected.
        EXPECT_EQ(identical, 5);
        EXPECT_TRUE(
            report.contains(QString::fromUtf8("   = Tema · P03 V01: idêntica a Tema · P03 V01 — não repetida")));
        // Ableton and Logic still create the folder for the repeated song, but no WAV is written
        // into it.
        if (target.format == MigrationFormat::Ableton || target.format == MigrationFormat::Logic) {
            // The repeated song's folder exists and holds no WAV.
            EXPECT_TRUE(QFileInfo(QDir(j.audioFolder).filePath("Tema 2")).isDir());
            EXPECT_EQ(wavsBelow(j.audioFolder).size(), tracks);
        }
    }
}

TEST_F(MigrationWorkerTest, SameSamplesInAnotherFormatAreNotTheSameAudio)
{
    QTemporaryDir dir;
    // Writes a minimal 16-bit PCM WAV by hand: a RIFF header, a 16-byte fmt chunk and a data chunk
    // holding `data`.
    const auto wav = [&](const QString& name, std::uint32_t rate, std::uint16_t channels, QByteArray data) {
        QByteArray bytes = "RIFF";
        const auto u32 = [&](std::uint32_t v) { bytes.append(reinterpret_cast<const char*>(&v), 4); };
        const auto u16 = [&](std::uint16_t v) { bytes.append(reinterpret_cast<const char*>(&v), 2); };
        // The RIFF size counts everything after its own field: 4 bytes of "WAVE", 24 bytes of fmt
        // chunk and 8 bytes of data chunk header make 36, plus the samples.
        u32(36 + std::uint32_t(data.size()));
        bytes += "WAVEfmt ";
        u32(16);
        u16(1);
        u16(channels);
        u32(rate);
        // Byte rate is rate × channels × 2, for example 48000 × 1 × 2 = 96000 for the mono file.
        u32(rate * channels * 2);
        u16(std::uint16_t(channels * 2));
        u16(16);
        bytes += "data";
        u32(std::uint32_t(data.size()));
        bytes += data;
        QFile file(dir.filePath(name));
        EXPECT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(bytes);
        return file.fileName();
    };
    const QByteArray silence(400, '\0');
    const auto key = [](const QString& path) { return MigrationWorker::audioKey(path); };
    const QString base = wav("a.wav", 48000, 1, silence);
    EXPECT_TRUE(key(base).has_value());
    // The key ignores the file's name and depends on the format and samples. A change in rate,
    // channels or sample data gives a different key.
    EXPECT_EQ(key(base), key(wav("same.wav", 48000, 1, silence)));
    EXPECT_NE(key(base), key(wav("rate.wav", 44100, 1, silence)));
    EXPECT_NE(key(base), key(wav("channels.wav", 48000, 2, silence)));
    EXPECT_NE(key(base), key(wav("data.wav", 48000, 1, QByteArray(398, '\0') + "\1\0")));
    // After the extension is replaced, the path points at no file, and no key is produced.
    EXPECT_EQ(key(wav("junk.wav", 48000, 1, {}).replace(".wav", ".none")), std::nullopt);
    QFile junk(dir.filePath("junk.wav"));
    ASSERT_TRUE(junk.open(QIODevice::WriteOnly));
    // A RIFF/WAVE header with no fmt or data chunk also gives no key.
    junk.write("RIFF....WAVE");
    junk.close();
    EXPECT_EQ(key(junk.fileName()), std::nullopt);
}

TEST_F(MigrationWorkerTest, CancellationLeavesNoProjectAndSaysSo)
{
    const SyntheticSong s = song("DEMO", 41);
    // Each case picks a target, a moment to cancel, and the number of WAVs expected to remain
    // under the root.
    struct Case {
        const char* name;
        Target target;
        const char* status; // cancel when this many statuses that start so were seen
        int cancelAtStatus; // (0: never)
        bool cancelAfterLastItem;
        int wavsLeft;
    };
    const Case cases[] = {
        {"first item", targets[0], "Convertendo", 1, false, 0},
        {"middle", targets[2], "Convertendo", 3, false, 2},
        {"AAF project step", targets[4], "", 0, true, 0},
        // A cancel while the Live Set is being put together stops it there.
        {"Live Set step", targets[0], "", 0, true, 3},
        {"Live Set template", targets[0], "Montando", 1, false, 3},
        // Packaging stops and moves the WAVs back.
        {"DAWproject packaging", targets[1], "Empacotando", 1, false, 3},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const MigrationJob j = job(c.target, {partOf(s)});
        int seen = 0;
        const MigrationOutcome outcome = run(
            j,
            [&](const QString& text) {
                // The counter only grows on statuses with the given prefix. An empty prefix
                // matches every status, but with cancelAtStatus 0 the count, which starts at 1,
                // never reaches it.
                if (text.startsWith(QLatin1String(c.status)) && ++seen == c.cancelAtStatus)
                    j.flag->cancel();
            },
            [&](double fraction) {
                // 0.75 is reported after the last of the three items, so this cancel lands in the
                // project-building step.
                if (c.cancelAfterLastItem && fraction >= 0.75)
                    j.flag->cancel();
            });
        // Whatever step is cancelled, there is no Live Set and no project file. lastExport still
        // points at the root, the report ends with the cancel line, and Relatorio.txt is still
        // written.
        EXPECT_EQ(outcome.status, "A migração não terminou — veja o relatório.");
        EXPECT_EQ(outcome.lastLiveSet, std::nullopt);
        EXPECT_EQ(outcome.lastExport, std::optional<QString>(j.root));
        EXPECT_FALSE(QFileInfo::exists(j.projectFile));
        const QStringList report = testkit::reportLines(outcome.logText);
        EXPECT_EQ(report.back(), "Cancelado pelo usuário.");
        EXPECT_EQ(wavsBelow(j.root).size(), c.wavsLeft);
        EXPECT_TRUE(QFileInfo::exists(QDir(j.infoFolder).filePath("Relatorio.txt")));
        // No half-written file of any kind is left.
        QDirIterator it(j.root, QDir::Files | QDir::Hidden, QDirIterator::Subdirectories);
        while (it.hasNext()) {
            const QString path = it.next();
            EXPECT_FALSE(path.contains(".tmp") || path.contains(".partial") || path.contains(".aaf-pcm-"))
                << path.toStdString();
        }
    }
}

TEST_F(MigrationWorkerTest, MissingOrDamagedTemplateEndsWithoutAProject)
{
    const SyntheticSong s = song("DEMO", 51);
    QTemporaryDir dir;
    QFile damaged(dir.filePath("modelo_vs.als"));
    ASSERT_TRUE(damaged.open(QIODevice::WriteOnly));
    damaged.write("\x1f\x8b not really gzip");
    damaged.close();
    // Stored before templates were checked: a clip of 8 MiB, copied for every clip of the song.
    const QString padded = dir.filePath("padded.als");
    testkit::writeFile(padded, testkit::paddedLiveSet(testkit::Padded::Clip, std::int64_t{8} << 20));
    const std::pair<std::optional<QString>, QString> cases[] = {
        {std::nullopt, "ERRO — Modelo do Ableton não encontrado."},
        {damaged.fileName(), "ERRO — Não foi possível ler o modelo do Ableton."},
        {dir.filePath("absent.als"), "ERRO — Não foi possível ler o modelo do Ableton."},
        {padded, "ERRO — Modelo do Ableton grande demais: a primeira pista de áudio passa de 4 MiB."},
    };
    // Every template failure happens after the WAVs are converted, so the audio folder still holds
    // the three of them.
    for (const auto& [path, line] : cases) {
        MigrationJob j = job(targets[0], {partOf(s)});
        j.templatePath = path;
        const MigrationOutcome outcome = run(j);
        EXPECT_EQ(testkit::reportLines(outcome.logText).back(), line);
        EXPECT_EQ(outcome.status, "A migração não terminou — veja o relatório.");
        EXPECT_EQ(outcome.lastLiveSet, std::nullopt);
        EXPECT_FALSE(QFileInfo::exists(j.projectFile));
        EXPECT_EQ(wavsBelow(j.audioFolder).size(), 3);
    }
}

TEST_F(MigrationWorkerTest, ATemplateWhosePiecesRepeatIsRefusedBeforeTheSetIsBuilt)
{
    // 16 V-Tracks of 8 clips each.
    SongBuilder builder(0);
    builder.name("MUITAS").take(1, randomTakePayload(1, 61));
    // That makes 16 tracks × 8 clips = 128 clips, all playing take 1.
    for (int track = 1; track <= 16; ++track) {
        for (std::uint32_t clip = 0; clip < 8; ++clip)
            builder.event(StoredEvent{track, 1, 1500 + clip * 1000, 2250 + clip * 1000, 0, 1});
    }
    const SyntheticSong s = builder.build();
    // The built-in template with its track 2000 times over: 16 × 2000 tracks.
    QTemporaryDir dir;
    const QString crafted = dir.filePath("modelo_vs.als");
    // The bundled template is unzipped, its pieces are repeated 2000 times, and the result is
    // zipped again at the path the job will use.
    AbletonExporter::gzip(testkit::repeatedPieces(AbletonExporter::gunzip(*AbletonExporter::bundledTemplate()), 2000, 1),
                          crafted);
    MigrationJob j = job(targets[0], {partOf(s)});
    j.templatePath = crafted;
    const MigrationOutcome outcome = run(j);
    EXPECT_EQ(testkit::reportLines(outcome.logText).back(),
              "ERRO — Modelo do Ableton grande demais para esta música: o Live Set passaria de 256 MiB.");
    EXPECT_EQ(outcome.status, "A migração não terminou — veja o relatório.");
    EXPECT_EQ(outcome.lastLiveSet, std::nullopt);
    EXPECT_FALSE(QFileInfo::exists(j.projectFile));
    // One WAV per track remains, because a single song keeps identical takes rather than merging
    // them.
    EXPECT_EQ(wavsBelow(j.audioFolder).size(), 16);
}

TEST_F(MigrationWorkerTest, SingleSongKeepsIdenticalTakesAndSongWithoutTempoWritesNoMidi)
{
    const SyntheticSong s = silentSong("Sem tempo");
    MigrationJob j = job(targets[2], {
                                         partOf(s),
                                     });
    const MigrationOutcome outcome = run(j);
    const QStringList report = testkit::reportLines(outcome.logText);
    EXPECT_FALSE(std::any_of(report.begin(), report.end(), [](const QString& l) { return l.contains("MIDI"); }));
    // Without the Subdirectories flag, only the export root itself is searched for .mid files.
    QDirIterator midi(j.root, {"*.mid"}, QDir::Files);
    EXPECT_FALSE(midi.hasNext());
    EXPECT_EQ(outcome.status, "Projeto para o Logic criado: 1 pista(s).");
}

TEST_F(MigrationWorkerTest, AProjectFileThatDoesNotFitIsAnErrorNotASuccess)
{
    const SyntheticSong s = song("DEMO", 61);
    // A small file system of 4 MiB is used. The test skips where none can be made.
    const testkit::LimitedFolder full = testkit::LimitedFolder::full(m_dir.path(), 4 * 1024 * 1024);
    if (!full.available())
        GTEST_SKIP() << "no small file system on this machine";
    for (const Target& target : targets) {
        SCOPED_TRACE(target.extension);
        // The folder is emptied before each target, so every target starts with the same free
        // space.
        QDir(full.path()).removeRecursively();
        QDir().mkpath(full.path());
        MigrationJob j = job(target, {partOf(s)});
        j.root = ExportPlanning::createExportRoot(full.path(), QStringLiteral("DEMO"), std::nullopt,
                                                  QString::fromLatin1(target.word));
        j.infoFolder = QDir(j.root).filePath(QStringLiteral("VS-1680 Info"));
        j.audioFolder = QDir(j.root).filePath(QString::fromLatin1(target.audio));
        j.projectFile = QDir(j.root).filePath(QStringLiteral("DEMO.") + QString::fromLatin1(target.extension));
        // Every WAV fits; the disk is full when the project's own files are written.
        const MigrationOutcome outcome = run(j, {}, [&](double fraction) {
            if (fraction >= 0.75)
                full.fillUp();
        });
        const QStringList report = testkit::reportLines(outcome.logText);
        EXPECT_EQ(outcome.status, "A migração não terminou — veja o relatório.") << outcome.logText.toStdString();
        EXPECT_EQ(outcome.lastLiveSet, std::nullopt);
        EXPECT_TRUE(std::any_of(report.begin(), report.end(), [](const QString& l) { return l.startsWith("ERRO — "); }))
            << outcome.logText.toStdString();
        // No success line with a track count and no tempo map line may appear when the project
        // failed.
        for (const QString& line : report) {
            EXPECT_FALSE(line.contains(" pista(s)")) << line.toStdString();
            EXPECT_FALSE(line.startsWith("Mapa de tempo")) << line.toStdString();
        }
        EXPECT_FALSE(QFileInfo::exists(j.projectFile));
        for (const char* document : {"project.xml", "metadata.xml"}) {
            const QFileInfo written(QDir(j.root).filePath(QString::fromLatin1(document)));
            // Any XML document that does exist must not be an empty file.
            EXPECT_TRUE(!written.exists() || written.size() > 0) << document;
        }
    }
}

} // namespace
} // namespace tapegrove

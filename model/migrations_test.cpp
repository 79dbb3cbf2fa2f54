#include "model/migrations.h"

#include "exporters/ableton_exporter.h"
#include "model/job_status.h"
#include "model/migration_test_readers.h"
#include "testing/fake_services.h"
#include "testing/file_fixtures.h"
#include "testing/gzip_bomb.h"
#include "testing/model_internals.h"
#include "testing/model_songs.h"
#include "testing/non_regular_files.h"
#include "testing/outside_program.h"
#include "testing/qt_printers.h"
#include "testing/synthetic_song.h"
#include "testing/user_folders.h"

#include <QCoreApplication>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QLocale>
#include <QTemporaryDir>
#include <QThreadPool>

#include <poll.h>
#include <sys/inotify.h>
#include <unistd.h>

#include <atomic>
#include <thread>

#include <gtest/gtest.h>

namespace tapegrove {
namespace {

using testkit::FakeModel;
using testkit::randomTakePayload;
using testkit::SongBuilder;
using testkit::StoredEvent;
using testkit::SyntheticSong;

SyntheticSong twoTracks(std::uint8_t mode = 0)
{
    return SongBuilder(mode)
        .name("DEMO")
        .tempo(testkit::TempoEntry{})
        .take(1, randomTakePayload(1, 61))
        .take(2, randomTakePayload(1, 62))
        .event(StoredEvent{1, 1, 1500, 2250, 0, 1})
        .event(StoredEvent{2, 1, 3000, 3750, 0, 2})
        .build();
}

// Tracks 1 and 2 play take 1, track 3 take 2, each `units` × 16 samples long
// from the song's start; `seed` picks the audio, `tenths` the tempo.
SyntheticSong combinedSong(const QString& name, std::uint32_t seed, std::uint16_t tenths = 1200,
                           std::uint32_t units = 750, int blocks = 1)
{
    return SongBuilder(0)
        .name(name)
        .tempo(testkit::TempoEntry{0, 0, tenths})
        .take(1, randomTakePayload(blocks, seed))
        .take(2, randomTakePayload(blocks, seed + 1))
        .event(StoredEvent{1, 1, 1500, 1500 + units, 0, 1})
        .event(StoredEvent{2, 1, 1500, 1500 + units, 0, 1})
        .event(StoredEvent{3, 1, 3000, 3000 + units, 0, 2})
        .build();
}

// Cancels a run the moment an entry named `name` appears in `folder`: a
// watcher thread on inotify, so the request lands while the step that
// creates the entry is still at work.
class CancelOnEntry {
public:
    CancelOnEntry(const QString& folder, const QString& name, std::shared_ptr<CancellationFlag> flag)
        : m_fd(::inotify_init1(IN_NONBLOCK | IN_CLOEXEC))
    {
        EXPECT_GE(m_fd, 0);
        EXPECT_GE(::inotify_add_watch(m_fd, QFile::encodeName(folder).constData(), IN_CREATE | IN_MOVED_TO), 0);
        const QString entry = QDir(folder).filePath(name);
        m_thread = std::thread([this, entry, name = QFile::encodeName(name), flag = std::move(flag)] {
            alignas(inotify_event) char buffer[4096];
            while (!m_quit.load() && !QFileInfo::exists(entry)) {
                pollfd wait{m_fd, POLLIN, 0};
                if (::poll(&wait, 1, 20) <= 0)
                    continue;
                const ssize_t got = ::read(m_fd, buffer, sizeof buffer);
                bool seen = false;
                for (ssize_t at = 0; at < got;) {
                    const auto* event = reinterpret_cast<const inotify_event*>(buffer + at);
                    seen = seen || (event->len > 0 && name == event->name);
                    at += static_cast<ssize_t>(sizeof(inotify_event) + event->len);
                }
                if (seen)
                    break;
            }
            if (!m_quit.load()) {
                flag->cancel();
                m_fired = true;
            }
        });
    }
    ~CancelOnEntry()
    {
        m_quit = true;
        m_thread.join();
        ::close(m_fd);
    }
    bool fired() const { return m_fired.load(); }

private:
    int m_fd;
    std::atomic<bool> m_quit{false};
    std::atomic<bool> m_fired{false};
    std::thread m_thread;
};

class MigrationsTest : public ::testing::Test {
protected:
    MigrationsTest() { model->setAbletonDestination(m_destination.path()); }
    ~MigrationsTest() override { QThreadPool::globalInstance()->waitForDone(); }

    void select(const SyntheticSong& song)
    {
        testkit::listAndSelect(*model, {song.project}, song.project.id, song.image);
    }
    void waitForRun()
    {
        QCoreApplication::processEvents();
        testkit::internals(*model).migrations().waitForWorker();
        ASSERT_TRUE(testkit::waitUntil([&] { return !model->busy(); }));
    }

    // Lists the songs, each with its own image, selects the first and asks
    // for all of them combined with these offsets (seconds).
    void combine(const std::vector<const SyntheticSong*>& songs, const std::vector<double>& offsets)
    {
        ChoiceList choices;
        for (const SyntheticSong* song : songs)
            choices.push_back(ProjectChoice{song->image, song->project});
        testkit::internals(*model).library().setChoices(std::move(choices));
        model->setSelectedProject(songs.front()->project.id);
        model->setSelectedTracks({});
        model->loadGroups();
        model->prepareCombine();
        CombinePartList rows = model->combineParts();
        EXPECT_EQ(rows.size(), songs.size());
        for (std::size_t i = 0; i < rows.size(); ++i) {
            rows[i].include = true;
            rows[i].offset = offsets[i];
        }
        model->setCombineParts(rows);
        model->setCombineName(QStringLiteral("Combinada"));
    }

    testkit::UserFolders m_folders;
    FakeModel model;
    QTemporaryDir m_destination;
};

TEST_F(MigrationsTest, TheExportSheetMigratesTheSelectedSongToEachFormat)
{
    const SyntheticSong song = twoTracks();
    select(song);
    const struct {
        TapegroveModel::ExportFormat format;
        QString folder;
        QString file;
        QString status;
    } cases[] = {
        {TapegroveModel::ExportFormat::Ableton, "DEMO Project", "DEMO.als", "Sessão do Ableton criada: 2 pista(s)."},
        {TapegroveModel::ExportFormat::Dawproject, "DEMO - 120 BPM (DAWproject)", "DEMO.dawproject",
         "DAWproject criado: 2 pista(s)."},
        {TapegroveModel::ExportFormat::Logic, "DEMO - 120 BPM (Logic)", "DEMO.fcpxml",
         "Projeto para o Logic criado: 2 pista(s)."},
        {TapegroveModel::ExportFormat::Aaf, "DEMO - 120 BPM (AAF)", "DEMO.aaf", "Projeto AAF criado: 2 pista(s)."},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.file.toStdString());
        model->openExport(c.format, false);
        EXPECT_TRUE(model->showExport());
        model->performExport();
        waitForRun();
        const QString root = QDir(m_destination.path()).filePath(c.folder);
        EXPECT_EQ(model->status(), c.status) << model->log().toStdString();
        EXPECT_EQ(model->lastExport(), std::optional<QString>(root));
        EXPECT_EQ(model->lastLiveSet(), std::optional<QString>(QDir(root).filePath(c.file)));
        EXPECT_TRUE(QFileInfo(QDir(root).filePath(c.file)).isFile());
        EXPECT_EQ(model->progress(), 1.0);
    }
}

// Every file and folder name below `root` that is empty or starts with "."
// or a blank, relative to `root`.
QStringList hiddenOrBlankNames(const QString& root)
{
    QStringList found;
    QDirIterator entries(root, QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot,
                         QDirIterator::Subdirectories);
    while (entries.hasNext()) {
        const QString name = QFileInfo(entries.next()).fileName();
        if (name.isEmpty() || name.startsWith(QLatin1Char('.')) || name.startsWith(QLatin1Char(' ')))
            found.append(QDir(root).relativeFilePath(entries.filePath()));
    }
    return found;
}

// A title longer than a file name may be, in letters of several bytes each,
// is cut on a whole character for the project file as it is for the folder:
// the run succeeds and the project opens. A title of one character longer
// than a name may be keeps its letter and the accents that fit, so no name is
// left empty, hidden or starting with a blank.
TEST_F(MigrationsTest, ALongTitleInAnyScriptGivesAProjectFileThatFits)
{
    const SyntheticSong song = twoTracks();
    select(song);
    model->setExportTempoMIDI(true);
    const QString devanagari = QString::fromUtf8("कि").repeated(45);                         // 270 bytes
    const QString bold = QString::fromUtf8("\U0001D400").repeated(70);                       // 280 bytes
    const QString accents = QStringLiteral("a") + QString::fromUtf8("\u0301").repeated(200); // 401 bytes
    const struct {
        TapegroveModel::ExportFormat format;
        MigrationFormat migration;
        QString extension;
        QString status;
    } formats[] = {
        {TapegroveModel::ExportFormat::Ableton, MigrationFormat::Ableton, ".als",
         "Sessão do Ableton criada: 2 pista(s)."},
        {TapegroveModel::ExportFormat::Dawproject, MigrationFormat::Dawproject, ".dawproject",
         "DAWproject criado: 2 pista(s)."},
        {TapegroveModel::ExportFormat::Logic, MigrationFormat::Logic, ".fcpxml",
         "Projeto para o Logic criado: 2 pista(s)."},
        {TapegroveModel::ExportFormat::Aaf, MigrationFormat::Aaf, ".aaf", "Projeto AAF criado: 2 pista(s)."},
    };
    for (const QString& title : {devanagari, bold, accents}) {
        model->renameSong(song.project.id, title);
        for (const auto& f : formats) {
            SCOPED_TRACE(title.toStdString() + f.extension.toStdString());
            model->openExport(f.format, false);
            model->performExport();
            waitForRun();
            EXPECT_EQ(model->status(), f.status) << model->log().toStdString();
            ASSERT_TRUE(model->lastLiveSet());
            const QFileInfo project(*model->lastLiveSet());
            EXPECT_TRUE(project.isFile());
            const QString name = project.fileName();
            EXPECT_LE(name.toUtf8().size(), 255);
            EXPECT_TRUE(name.endsWith(f.extension));
            // The AAF writer composes accents with their letters first.
            const QString stem = name.chopped(f.extension.size()).normalized(QString::NormalizationForm_C);
            EXPECT_FALSE(stem.isEmpty());
            EXPECT_TRUE(title.normalized(QString::NormalizationForm_C).startsWith(stem)) << "cut on a whole character";
            testkit::checkProjectFile(f.migration, project.filePath(), 2);
            EXPECT_GE(testkit::tempoEventsInMidi(project.path()), 1);
        }
    }
    EXPECT_EQ(hiddenOrBlankNames(m_destination.path()), QStringList());
}

TEST_F(MigrationsTest, ThreeCombinedSongsToEveryTarget)
{
    // Two songs named alike with the same audio, the second a second later;
    // a third half a second before the first.
    const SyntheticSong a = combinedSong("Tema", 21);
    const SyntheticSong b = combinedSong("Tema", 21, 1201);
    const SyntheticSong c = combinedSong("Outra", 31);
    combine({&a, &b, &c}, {0, 1.0, -0.5});
    EXPECT_EQ(model->combineName(), QStringLiteral("Combinada"));
    model->setExportTempoMIDI(true);

    const struct {
        TapegroveModel::MigrationTarget target;
        MigrationFormat format;
        bool embed;
        QString folder;
        QString file;
        QString status;
        QString audio; // the folder the WAVs stay in, empty when none stay loose
    } cases[] = {
        {TapegroveModel::MigrationTarget::Ableton, MigrationFormat::Ableton, false, "Combinada Project",
         "Combinada.als", "Sessão do Ableton criada: 4 pista(s).", "Samples/VS-1680"},
        {TapegroveModel::MigrationTarget::Dawproject, MigrationFormat::Dawproject, false,
         "Combinada - 120 BPM (DAWproject)", "Combinada.dawproject", "DAWproject criado: 4 pista(s).", ""},
        {TapegroveModel::MigrationTarget::Logic, MigrationFormat::Logic, false, "Combinada - 120 BPM (Logic)",
         "Combinada.fcpxml", "Projeto para o Logic criado: 4 pista(s).", "Audio Files"},
        {TapegroveModel::MigrationTarget::Aaf, MigrationFormat::Aaf, false, "Combinada - 120 BPM (AAF)",
         "Combinada.aaf", "Projeto AAF criado: 4 pista(s).", "Audio Files"},
        {TapegroveModel::MigrationTarget::Aaf, MigrationFormat::Aaf, true, "Combinada - 120 BPM 2 (AAF)",
         "Combinada.aaf", "Projeto AAF criado: 4 pista(s).", ""},
    };
    for (const auto& t : cases) {
        SCOPED_TRACE(t.folder.toStdString());
        model->setAafEmbedAudio(t.embed);
        model->setCombineTarget(t.target);
        model->migrateCombined();
        EXPECT_TRUE(model->busy());
        waitForRun();
        const QString root = QDir(m_destination.path()).filePath(t.folder);
        const QString project = QDir(root).filePath(t.file);
        EXPECT_EQ(model->status(), t.status) << model->log().toStdString();
        EXPECT_EQ(model->lastExport(), std::optional<QString>(root));
        EXPECT_EQ(model->lastLiveSet(), std::optional<QString>(project));
        testkit::checkProjectFile(t.format, project, 4);
        testkit::checkInfoAndWavs(root, QDir(root).filePath("VS-1680 Info"), 9);
        EXPECT_GE(testkit::tempoEventsInMidi(root), 1);
        if (t.audio.isEmpty()) {
            EXPECT_TRUE(testkit::wavsBelow(root).isEmpty());
        } else {
            // Of nine WAVs four remain: tracks 1 and 2 of each song are the
            // same take, and the second "Tema" repeats the first.
            const QString audio = QDir(root).filePath(t.audio);
            EXPECT_EQ(testkit::wavsBelow(audio).size(), 4) << testkit::wavsBelow(root).join(' ').toStdString();
            if (t.format != MigrationFormat::Aaf) {
                // Each song has its own folder; the repeated name is numbered.
                for (const char* folder : {"Tema", "Tema 2", "Outra"})
                    EXPECT_TRUE(QFileInfo(QDir(audio).filePath(folder)).isDir()) << folder;
            }
        }

        // The report, as written beside the project.
        QFile report(QDir(root).filePath("VS-1680 Info/Relatorio.txt"));
        ASSERT_TRUE(report.open(QIODevice::ReadOnly));
        const QStringList lines = testkit::reportLines(QString::fromUtf8(report.readAll()));
        ASSERT_FALSE(lines.isEmpty());
        EXPECT_EQ(lines.front(),
                  "Migrar para " + MigrationPlanning::label(t.format) + QString::fromUtf8(" — Combinada"));
        EXPECT_TRUE(lines.contains(QString::fromUtf8("— Tema (") + a.image->folderLabel() + ")"));
        EXPECT_TRUE(lines.contains(QString::fromUtf8("— Tema (") + b.image->folderLabel() + "), deslocada 1.000 s"));
        EXPECT_TRUE(lines.contains(QString::fromUtf8("— Outra (") + c.image->folderLabel() + "), deslocada -0.500 s"));
        EXPECT_EQ(std::count_if(lines.begin(), lines.end(),
                                [](const QString& l) { return l.contains(QString::fromUtf8(": idêntica a ")); }),
                  5);
        EXPECT_FALSE(lines.join('\n').contains("ERRO")) << lines.join('\n').toStdString();
    }
}

// Under the Portuguese default locale that the window sets, the files keep
// their locale-free numbers: the project's tempo and times, the report's
// offsets and the information file's tempo, each read back by an outside reader.
TEST_F(MigrationsTest, FilesKeepTheirPointUnderThePortugueseDefaultLocale)
{
    struct DefaultLocale {
        QLocale before;
        DefaultLocale() { QLocale::setDefault(QLocale(QLocale::Portuguese, QLocale::Brazil)); }
        ~DefaultLocale() { QLocale::setDefault(before); }
    } portuguese;
    ASSERT_EQ(QLocale().toString(92.5), QStringLiteral("92,5"));
    const SyntheticSong a = combinedSong("Tema", 41, 925);
    const SyntheticSong b = combinedSong("Ponte", 51, 925);
    combine({&a, &b}, {0, 0.25});
    model->setCombineTarget(TapegroveModel::MigrationTarget::Dawproject);
    model->migrateCombined();
    waitForRun();
    ASSERT_TRUE(model->lastExport() && model->lastLiveSet()) << model->log().toStdString();
    const QString root = *model->lastExport();
    EXPECT_TRUE(root.endsWith(QStringLiteral("Combinada - 92.5 BPM (DAWproject)"))) << root.toStdString();

    const auto xpath = [&](const QString& expression) {
        const QString project = *model->lastLiveSet();
        const testkit::ProgramRun run = testkit::runProgram(
            QStringLiteral("/bin/sh"),
            {QStringLiteral("-c"), QStringLiteral("unzip -p \"$0\" project.xml | xmllint --xpath \"$1\" -"), project,
             expression});
        EXPECT_EQ(run.status, 0) << run.err.constData();
        return QString::fromUtf8(run.out).trimmed();
    };
    EXPECT_EQ(xpath(QStringLiteral("string(//Tempo/@value)")), QStringLiteral("92.500000"));
    EXPECT_EQ(xpath(QStringLiteral("count(//Clip[contains(@time, ',') or contains(@duration, ',')])")),
              QStringLiteral("0"));
    EXPECT_NE(xpath(QStringLiteral("count(//Clip[contains(@time, '.')])")), QStringLiteral("0"));

    QFile report(QDir(root).filePath("VS-1680 Info/Relatorio.txt"));
    ASSERT_TRUE(report.open(QIODevice::ReadOnly));
    const QStringList lines = testkit::reportLines(QString::fromUtf8(report.readAll()));
    EXPECT_TRUE(lines.contains(QString::fromUtf8("— Ponte (") + b.image->folderLabel() + "), deslocada 0.250 s"))
        << lines.join('\n').toStdString();
    EXPECT_TRUE(
        testkit::jq(QStringLiteral("[.[].tempo] | unique | .[0]"), QDir(root).filePath("VS-1680 Info/info.json"))
            .contains(QStringLiteral("92.5 BPM")));
}

TEST_F(MigrationsTest, CombinedRunCancelledAtTheFirstItemOrInTheProjectStep)
{
    // Twenty seconds per V-Track, so that copying the audio for a linked AAF
    // takes a while.
    const SyntheticSong a = combinedSong("Tema", 21, 1200, 60000, 30);
    const SyntheticSong b = combinedSong("Tema", 23, 1200, 60000, 30);
    const SyntheticSong c = combinedSong("Outra", 31, 1200, 60000, 30);
    combine({&a, &b, &c}, {0, 1.0, -0.5});
    model->setAafEmbedAudio(false);
    model->setCombineTarget(TapegroveModel::MigrationTarget::Aaf);

    const auto checkCancelled = [&](const QString& root) {
        EXPECT_EQ(model->status(), QString::fromUtf8("A migração não terminou — veja o relatório."));
        EXPECT_EQ(model->lastLiveSet(), std::nullopt);
        EXPECT_EQ(model->lastExport(), std::optional<QString>(root));
        EXPECT_FALSE(QFileInfo::exists(QDir(root).filePath("Combinada.aaf")));
        EXPECT_TRUE(model->log().endsWith(QStringLiteral("Cancelado pelo usuário.\n"))) << model->log().toStdString();
        // Nothing half-written: no project, no temporary folder or file.
        QDirIterator it(root, QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot, QDirIterator::Subdirectories);
        while (it.hasNext()) {
            const QString name = QFileInfo(it.next()).fileName();
            EXPECT_FALSE(name.startsWith('.')) << name.toStdString();
            EXPECT_FALSE(name.endsWith(".aaf")) << name.toStdString();
        }
    };

    // At once: the first item is not converted.
    model->migrateCombined();
    model->cancellation()->cancel();
    waitForRun();
    const QString first = QDir(m_destination.path()).filePath("Combinada - 120 BPM (AAF)");
    checkCancelled(first);
    EXPECT_TRUE(testkit::wavsBelow(first).isEmpty());

    // In the project step: the linked AAF writer has made its audio folder.
    // A writer that wins the race against the watcher is tried again.
    for (int attempt = 2; attempt <= 4; ++attempt) {
        SCOPED_TRACE(attempt);
        model->migrateCombined();
        const QString root =
            QDir(m_destination.path()).filePath("Combinada - 120 BPM " + QString::number(attempt) + " (AAF)");
        ASSERT_TRUE(QFileInfo(root).isDir());
        bool fired = false;
        {
            const CancelOnEntry watcher(root, "Audio Files", model->cancellation());
            waitForRun();
            fired = watcher.fired();
        }
        ASSERT_TRUE(fired);
        if (model->lastLiveSet() && attempt < 4)
            continue;
        checkCancelled(root);
        // Every item was converted before the cancel: the report has all of
        // them, and the writer's copies are gone.
        QFile report(QDir(root).filePath("VS-1680 Info/Relatorio.txt"));
        ASSERT_TRUE(report.open(QIODevice::ReadOnly));
        const QStringList lines = testkit::reportLines(QString::fromUtf8(report.readAll()));
        EXPECT_EQ(lines.back(), QStringLiteral("Cancelado pelo usuário."));
        EXPECT_EQ(std::count_if(lines.begin(), lines.end(),
                                [](const QString& l) { return l.startsWith(QString::fromUtf8("   OK — ")); }),
                  6);
        EXPECT_TRUE(testkit::wavsBelow(root).isEmpty()) << testkit::wavsBelow(root).join(' ').toStdString();
        break;
    }
}

TEST_F(MigrationsTest, RefusedRunsCreateNothing)
{
    // A song in a mode the decoders do not handle.
    const SyntheticSong unsupported = twoTracks(2);
    select(unsupported);
    model->openExport(TapegroveModel::ExportFormat::Logic, false);
    model->performExport();
    QCoreApplication::processEvents();
    EXPECT_FALSE(model->busy());
    EXPECT_TRUE(QDir(m_destination.path()).isEmpty());

    // Another long job holds busy.
    const SyntheticSong song = twoTracks();
    select(song);
    testkit::internals(*model).jobStatus().setBusy(true);
    model->performExport();
    QCoreApplication::processEvents();
    EXPECT_TRUE(QDir(m_destination.path()).isEmpty());
    testkit::internals(*model).jobStatus().setBusy(false);
}

TEST_F(MigrationsTest, TheSheetLeavesSceneScopeForProjectsAndTheTemplateIsTheUsersWhenPresent)
{
    model->setExportScope(TapegroveModel::ExportScope::Scenes);
    model->openExport(TapegroveModel::ExportFormat::Aaf, false);
    EXPECT_EQ(model->exportScope(), TapegroveModel::ExportScope::All);
    model->setExportScope(TapegroveModel::ExportScope::Scenes);
    model->openExport(TapegroveModel::ExportFormat::Wav, false);
    EXPECT_EQ(model->exportScope(), TapegroveModel::ExportScope::Scenes);

    EXPECT_EQ(model->abletonTemplate(), AbletonExporter::bundledTemplate());
    QDir().mkpath(QFileInfo(model->customTemplate()).path());
    QFile own(model->customTemplate());
    ASSERT_TRUE(own.open(QIODevice::WriteOnly));
    own.close();
    EXPECT_EQ(model->abletonTemplate(), std::optional<QString>(model->customTemplate()));
}

TEST_F(MigrationsTest, AnOversizedOrBlockingTemplateIsRefusedOffTheWindowsThreadWhenChosenAndWhenUsed)
{
    const QString refusal = QStringLiteral("Modelo do Ableton grande demais: o texto passa de 256 MiB.");
    // About a megabyte that inflates past the bound, and looks like a template.
    const QString bomb = QDir(m_destination.path()).filePath(QStringLiteral("bomba.als"));
    testkit::writeFile(bomb, testkit::gzipBomb("<a><AudioClip ", AbletonExporter::kTemplateTextLimit + 1));
    const QString fifo = QDir(m_destination.path()).filePath(QStringLiteral("fifo.als"));
    testkit::makeFifo(fifo);
    const std::pair<QString, QString> choices[] = {
        {bomb, QStringLiteral("ERRO no modelo: ") + refusal},
        {fifo, QStringLiteral("ERRO no modelo: Não foi possível ler o modelo do Ableton.")},
    };
    for (const auto& [path, line] : choices) {
        model->clearLog();
        model.panels->willChoose({path});
        model->chooseAbletonTemplate();
        // The check runs in the background; its line comes back later.
        EXPECT_TRUE(model->log().isEmpty());
        ASSERT_TRUE(testkit::waitUntil([&] { return !model->log().isEmpty(); }));
        EXPECT_EQ(model->log(), line + QLatin1Char('\n'));
        EXPECT_EQ(model->abletonTemplate(), AbletonExporter::bundledTemplate());
    }

    // A template stored before the bound existed fails the run that uses it.
    QDir().mkpath(QFileInfo(model->customTemplate()).path());
    ASSERT_TRUE(QFile::copy(bomb, model->customTemplate()));
    const SyntheticSong song = twoTracks();
    select(song);
    model->openExport(TapegroveModel::ExportFormat::Ableton, false);
    model->performExport();
    waitForRun();
    EXPECT_EQ(model->status(), QString::fromUtf8("A migração não terminou — veja o relatório."));
    EXPECT_TRUE(model->log().contains(QString::fromUtf8("ERRO — ") + refusal + QLatin1Char('\n')))
        << model->log().toStdString();
    EXPECT_EQ(model->lastLiveSet(), std::nullopt);
}

} // namespace
} // namespace tapegrove

/*
 * Connects the app model to the migration worker. It gathers parts either from the current song or
 * from the combine rows, lays out the export folders for the chosen format, and starts a
 * MigrationJob on a background worker whose outcome is applied to JobStatus. migrateFromSheet
 * either hands off to migrateCombined or builds a single part, and both build their parts with
 * parts() before calling runMigration. runMigration marks the job busy and stores its cancellation
 * flag before the worker starts. Both the normal and the failed ending go through ending(), which
 * clears busy. Choosing a template installs it on a serial queue and posts the resulting log line
 * back to the model's thread.
 */
#include "model/migrations.h"

#include "archive/scene_reader.h"
#include "base/errors.h"
#include "base/file_name_fit.h"
#include "exporters/ableton_exporter.h"
#include "model/export_planning.h"
#include "model/group_store.h"
#include "model/grouping.h"
#include "model/job_status.h"
#include "model/migration_worker.h"
#include "model/project_file_actions.h"
#include "model/song_library.h"
#include "playback/preview_player.h"

#include <QDir>
#include <QMetaObject>
#include <QUuid>

namespace tapegrove {

namespace {

// The return after the switch covers values outside the four named targets.
MigrationFormat formatOf(TapegroveModel::MigrationTarget target)
{
    switch (target) {
        case TapegroveModel::MigrationTarget::Ableton:
            return MigrationFormat::Ableton;
        case TapegroveModel::MigrationTarget::Dawproject:
            return MigrationFormat::Dawproject;
        case TapegroveModel::MigrationTarget::Logic:
            return MigrationFormat::Logic;
        case TapegroveModel::MigrationTarget::Aaf:
            return MigrationFormat::Aaf;
    }
    return MigrationFormat::Ableton;
}

// Only the scene with index 0 counts as the saved mix, and its track IDs become a set. Without
// that scene there is no saved mix.
std::optional<std::set<QString>> savedMix(const ProjectChoice& choice)
{
    for (const MixScene& scene : SceneReader::read(*choice.image, choice.project)) {
        if (scene.index == 0) {
            const QStringList ids = scene.trackIDs();
            return std::set<QString>(ids.begin(), ids.end());
        }
    }
    return std::nullopt;
}

// Builds the closure that the worker hands back to apply the outcome to the job status. Busy is
// cleared and progress is set to 1 after the log and results are written.
JobWorker::Ending ending(MigrationOutcome outcome)
{
    return [outcome = std::move(outcome)](JobStatus& status) {
        status.appendLog(outcome.logText.chopped(1)); // it ends with the line feed appendLog adds
        status.setStatus(outcome.status);
        status.setLastExport(outcome.lastExport);
        status.setLastLiveSet(outcome.lastLiveSet);
        status.setBusy(false);
        status.setProgress(1);
    };
}

} // namespace

Migrations::~Migrations() = default;

void Migrations::waitForWorker()
{
    // Blocks until any job the worker is running has finished.
    m_worker.wait();
}

void Migrations::openExport(TapegroveModel::ExportFormat format, bool combine)
{
    model().setExportFormat(format);
    model().setExportCombine(combine);
    if (combine)
        prepareCombine();
    // Only the WAV format offers the Scenes scope, so any other format falls back to All.
    if (format != TapegroveModel::ExportFormat::Wav && model().exportScope() == TapegroveModel::ExportScope::Scenes)
        model().setExportScope(TapegroveModel::ExportScope::All);
    model().setShowExport(true);
}

bool Migrations::chooseAbletonDestination()
{
    OpenPanelOptions options;
    options.title = QStringLiteral("Pasta dos projetos do Ableton");
    options.message = QString::fromUtf8(
        "Onde as sessões do Ableton (com os WAVs delas) serão criadas — de preferência num HD externo.");
    options.foldersOnly = true;
    options.mayCreateFolders = true;
    // The panel opens at the Ableton folder if one is set, otherwise at the general destination,
    // otherwise with an empty path.
    options.folder = model().abletonDestination().value_or(model().destination().value_or(QString()));
    const std::optional<QStringList> chosen = panels().open(options);
    // Cancelling the panel, or choosing nothing, leaves the setting unchanged and reports false.
    if (!chosen || chosen->isEmpty())
        return false;
    model().setAbletonDestination(chosen->front());
    return true;
}

void Migrations::prepareCombine()
{
    const ProjectChoice* current = model().choice();
    // Rows are built from every song, with the current song passed by id. The combined name
    // defaults to that song's name, or "Combinada" when no song is current.
    model().setCombineParts(MigrationPlanning::combineRows(
        model().choices(), current ? std::optional<QString>(current->id()) : std::nullopt));
    model().setCombineName(current ? current->project.name : QStringLiteral("Combinada"));
}

std::optional<MigrationPart> Migrations::parts(const ProjectChoice& choice, const std::vector<TrackGroup>& groups,
                                               const std::optional<std::set<QString>>& selection, double offsetSeconds,
                                               const std::optional<QString>& prefix, const QString& songFolder) const
{
    // The offset in seconds is converted to samples at this song's own rate. An offset that cannot
    // be converted yields no part.
    const std::optional<std::int64_t> offset =
        MigrationPlanning::offsetSamples(offsetSeconds, choice.project.sampleRate);
    if (!offset)
        return std::nullopt;
    std::optional<std::set<int>> links;
    // Stereo pairs are linked only when the model asks to join stereo tracks.
    if (model().joinStereo())
        links = SceneReader::linkedPairs(*choice.image, choice.project);
    return MigrationPlanning::part(choice, groups, selection, *offset, prefix, songFolder, links, savedMix(choice));
}

void Migrations::migrateCombined()
{
    model().setShowCombine(false);
    // The current song's groups are saved first, so its stored groups match what is about to be
    // exported.
    if (const ProjectChoice* current = model().choice())
        GroupStore::save(model().groups(), current->project);

    std::vector<const ProjectChoice*> songs;
    std::vector<double> offsets;
    QStringList names;
    // Rows that are not included, or whose id no longer matches a song, are skipped without a
    // message.
    for (const CombinePart& row : model().combineParts()) {
        if (!row.include)
            continue;
        const auto found = std::find_if(model().choices().begin(), model().choices().end(),
                                        [&](const ProjectChoice& c) { return c.id() == row.id; });
        if (found == model().choices().end())
            continue;
        songs.push_back(&*found);
        offsets.push_back(row.offset);
        names.append(found->project.name);
    }
    if (songs.empty())
        return;
    // Songs of the same name get folders of their own.
    const QStringList folders = MigrationPlanning::songFolders(names);
    std::vector<MigrationPart> list;
    for (std::size_t i = 0; i < songs.size(); ++i) {
        const ProjectChoice& song = *songs[i];
        std::vector<TrackGroup> groups;
        // The song open in the editor uses the groups in memory. Any other song uses its stored
        // groups, or automatic ones when none are stored.
        if (model().selectedProject() == song.id())
            groups = model().groups();
        else
            groups = GroupStore::load(song.project).value_or(Grouping::automatic(song.project));
        std::optional<MigrationPart> part =
            parts(song, groups, std::nullopt, offsets[i], song.project.name, folders[static_cast<qsizetype>(i)]);
        // A single bad offset stops the whole combined run, and the error names that song.
        if (!part) {
            const QString message =
                QStringLiteral("ERRO — Deslocamento inválido para ") + song.project.name + QLatin1Char('.');
            jobStatus().setStatus(message);
            jobStatus().appendLog(message);
            return;
        }
        list.push_back(std::move(*part));
    }
    const QString title = model().combineName().isEmpty() ? QStringLiteral("Combinada") : model().combineName();
    runMigration(list, title, model().combineTarget());
}

void Migrations::migrateFromSheet(TapegroveModel::MigrationTarget target)
{
    // Combining happens only when it is switched on and there is more than one song. Otherwise the
    // current song is exported alone with no offset or prefix.
    if (model().exportCombine() && model().choices().size() > 1) {
        model().setCombineTarget(target);
        migrateCombined();
        return;
    }
    const ProjectChoice* current = model().choice();
    if (!current)
        return;
    std::optional<std::set<QString>> selection;
    // With the Marked scope, only the selected tracks are exported.
    if (model().exportScope() == TapegroveModel::ExportScope::Marked)
        selection = std::set<QString>(model().selectedTracks().begin(), model().selectedTracks().end());
    std::optional<MigrationPart> part = parts(*current, model().groups(), selection, 0, std::nullopt);
    if (part)
        runMigration({std::move(*part)}, current->project.name, target);
}

void Migrations::runMigration(const std::vector<MigrationPart>& list, const QString& title,
                              TapegroveModel::MigrationTarget target)
{
    JobStatus& job = jobStatus();
    // Another job's busy state is never taken over: its end would clear ours.
    if (job.busy())
        return;
    // The Ableton folder is used for every format. The user is asked for it only when none is set
    // yet.
    if (!model().abletonDestination() && !chooseAbletonDestination())
        return;
    const std::optional<QString> destination = model().abletonDestination();
    if (!destination || list.empty())
        return;
    const MigrationFormat format = formatOf(target);
    const std::optional<QString> templatePath = abletonTemplate();
    // Only the Ableton format needs a template. The other formats proceed without one.
    if (format == MigrationFormat::Ableton && !templatePath) {
        job.appendLog(QStringLiteral("Modelo do Ableton não encontrado."));
        return;
    }
    const bool unsupported =
        std::any_of(list.begin(), list.end(), [](const MigrationPart& p) { return !p.choice.project.supported(); });
    const bool empty = std::all_of(list.begin(), list.end(), [](const MigrationPart& p) { return p.items.empty(); });
    // A list with any unsupported song, or one where every part has no items, ends quietly.
    if (unsupported || empty)
        return;

    const MusicProject& first = list.front().choice.project;
    const ExportPlanning::TempoSummary tempo = ExportPlanning::tempoSummary(first);
    MigrationJob run;
    run.format = format;
    run.title = title;
    run.tempoLines = tempo.lines;
    run.templatePath = templatePath;
    run.parts = list;
    if (!first.metadata.tempoCandidates.empty()) {
        const TempoCandidate& entry = first.metadata.tempoCandidates.front();
        run.bpm = entry.bpm();
        run.numerator = entry.numerator();
        run.denominator = entry.denominator();
    }
    const QString stem = MigrationPlanning::projectStem(title, format);
    QString word, extension, audio;
    switch (format) {
        case MigrationFormat::Ableton:
            word = QStringLiteral("Project"), extension = QStringLiteral("als"),
            audio = QStringLiteral("Samples/VS-1680");
            break;
        case MigrationFormat::Dawproject:
            word = QStringLiteral("DAWproject"), extension = QStringLiteral("dawproject"),
            audio = QStringLiteral("audio");
            break;
        case MigrationFormat::Logic:
            word = QStringLiteral("Logic"), extension = QStringLiteral("fcpxml"), audio = QStringLiteral("Audio Files");
            break;
        case MigrationFormat::Aaf:
            word = QStringLiteral("AAF"), extension = QStringLiteral("aaf");
            // Each AAF run gets a hidden audio folder with a unique name.
            audio = QStringLiteral(".aaf-pcm-") + QUuid::createUuid().toString(QUuid::WithoutBraces).toUpper();
            break;
    }
    try {
        // Every format except Ableton adds the tempo's short label to the root folder's name. A
        // failure to create the root is shown as both the status and a log line.
        run.root = ExportPlanning::createExportRoot(
            *destination, stem, format == MigrationFormat::Ableton ? std::nullopt : tempo.shortLabel, word);
    } catch (const ArchiveError& error) {
        const QString message = QStringLiteral("ERRO — ") + error.message();
        job.setStatus(message);
        job.appendLog(message);
        return;
    }
    const QDir root(run.root);
    // A long title loses its end, as the folder's name does, never the extension.
    run.projectFile = root.filePath(fitFileName(stem, QLatin1Char('.') + extension));
    run.audioFolder = root.filePath(audio);
    run.infoFolder = root.filePath(QStringLiteral("VS-1680 Info"));
    // Embedding applies only to AAF, and only when the model asks for it.
    run.embedAudio = format == MigrationFormat::Aaf && model().aafEmbedAudio();
    run.tempoMIDI = model().exportTempoMIDI();

    player().stop();
    // The same flag is given to JobStatus, so a cancel from the interface reaches the running
    // worker.
    run.flag = std::make_shared<CancellationFlag>();
    job.setCancellation(run.flag);
    job.setBusy(true);
    job.setProgress(0);
    job.setStatus(QStringLiteral("Migrando para ") + MigrationPlanning::label(format) + QString::fromUtf8("…"));
    // The previous job's results are cleared, so they don't show while this one runs.
    job.setLastExport(std::nullopt);
    job.setLastLiveSet(std::nullopt);

    // The root is copied before `run` is moved into the worker's callable, so the failure path can
    // still report where the export went.
    const QString runRoot = run.root;
    // The first callable runs the migration. The second turns a failure message into an outcome
    // with the generic "did not finish" status, which lands in the same ending.
    m_worker.start(
        model(), job,
        [run = std::move(run)](const JobWorker::StatusReport& status, const JobWorker::ProgressReport& progress) {
            return ending(MigrationWorker::run(run, status, progress));
        },
        [runRoot](const QString& message) {
            MigrationOutcome outcome;
            outcome.logText = message + QLatin1Char('\n');
            outcome.status = QString::fromUtf8("A migração não terminou — veja o relatório.");
            outcome.lastExport = runRoot;
            return ending(std::move(outcome));
        });
}

void Migrations::chooseAbletonTemplate()
{
    // Nothing happens if the user cancels the file panel.
    const std::optional<QString> chosen = askForAbletonTemplate(panels());
    if (!chosen)
        return;
    // The queue is created on first use, and each later installation runs on it after the previous
    // one.
    if (!m_templates)
        m_templates = std::make_unique<SerialQueue>();
    // The queue is joined before the job status goes away, and Qt drops the
    // queued line once the model is gone.
    QObject* context = &model();
    JobStatus* status = &jobStatus();
    m_templates->post([context, status, path = *chosen] {
        // The installation runs off the interface thread, and its log line is posted back to the
        // model's thread to be appended.
        const QString line = installAbletonTemplate(path);
        QMetaObject::invokeMethod(
            context, [status, line] { status->appendLog(line); }, Qt::QueuedConnection);
    });
}

std::optional<QString> Migrations::abletonTemplate() const
{
    // Returns whichever template AbletonExporter currently uses, bundled or custom. runMigration
    // refuses an Ableton export when there is none.
    return AbletonExporter::templateInUse();
}

QString Migrations::customTemplate() const
{
    return AbletonExporter::customTemplate();
}

void Migrations::exportProjectMetadata()
{
    // Exports the current choice's metadata, sending each line it reports into the job log.
    tapegrove::exportProjectMetadata(
        model().choice(), panels(), [this](const QString& line) { jobStatus().appendLog(line); }, model().reveal());
}

} // namespace tapegrove

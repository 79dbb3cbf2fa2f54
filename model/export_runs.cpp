#include "model/export_runs.h"

#include "base/errors.h"
#include "model/export_planning.h"
#include "model/job_status.h"
#include "model/song_library.h"
#include "model/wav_export_worker.h"
#include "playback/preview_player.h"
#include "render/safe_title.h"

namespace tapegrove {

namespace {

JobWorker::Ending ending(WavExportOutcome outcome)
{
    return [outcome = std::move(outcome)](JobStatus& status) {
        status.appendLog(outcome.logText.chopped(1)); // it ends with the line feed appendLog adds
        status.setStatus(outcome.status);
        status.setLastExport(outcome.lastExport);
        status.setBusy(false);
    };
}

} // namespace

ExportRuns::~ExportRuns() = default;

void ExportRuns::waitForWorker()
{
    m_worker.wait();
}

std::vector<ExportItem> ExportRuns::pairUp(const std::vector<ExportItem>& items) const
{
    return ExportPlanning::pairUp(items, model().linkedPairs());
}

void ExportRuns::runExport(const std::vector<ExportItem>& items, const std::vector<ExportSection>& sections,
                           const QString& title)
{
    JobStatus& job = jobStatus();
    // Another job's busy state is never taken over: its end would clear ours.
    if (job.busy())
        return;
    const ProjectChoice* choice = library().choice();
    const std::optional<QString> destination = model().destination();
    if (!choice || !destination)
        return;
    const std::vector<ExportItem> list = model().joinStereo() ? pairUp(items) : items;
    if (list.empty() || !choice->project.supported())
        return;
    player().stop();

    WavExportJob run;
    run.choice = *choice;
    run.items = list;
    run.leadingSilence = model().leadingSilence();
    run.tempoMIDI = model().exportTempoMIDI();
    run.flag = std::make_shared<CancellationFlag>();
    job.setCancellation(run.flag);

    const ExportPlanning::TempoSummary tempo = ExportPlanning::tempoSummary(choice->project);
    run.tempoLines = tempo.lines;
    run.planLines.append(title);
    run.planLines += tempo.lines;
    run.planLines.append(QString());
    for (const ExportSection& section : sections) {
        run.planLines.append(section.header);
        for (const ExportItem& item : list) {
            if (item.folder == section.folder)
                run.planLines.append(QStringLiteral("   ") + item.base() + QStringLiteral(".wav"));
        }
        for (const QString& note : section.notes)
            run.planLines.append(QStringLiteral("   ") + note);
    }

    const QString stem = AudioExporter::safeTitle(choice->project.name);
    try {
        run.root = ExportPlanning::createExportRoot(*destination, stem, tempo.shortLabel, QStringLiteral("WAV"));
    } catch (const ArchiveError& error) {
        const QString message = QStringLiteral("ERRO — ") + error.message();
        job.setStatus(message);
        job.appendLog(message);
        return;
    }

    job.setBusy(true);
    job.setProgress(0);
    job.setStatus(QStringLiteral("Preparando exportação…"));
    job.setLastExport(run.root);

    // Out of memory or the like outside any one item ends the run with the
    // message as its status.
    const QString runRoot = run.root;
    m_worker.start(
        model(), job,
        [run = std::move(run)](const JobWorker::StatusReport& status, const JobWorker::ProgressReport& progress) {
            return ending(WavExportWorker::run(run, status, progress));
        },
        [runRoot](const QString& message) {
            WavExportOutcome outcome;
            outcome.logText = message + QLatin1Char('\n');
            outcome.status = message;
            outcome.lastExport = runRoot;
            return ending(std::move(outcome));
        });
}

} // namespace tapegrove

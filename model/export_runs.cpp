#include "model/export_runs.h"

#include "base/errors.h"
#include "model/export_planning.h"
#include "model/tapegrove_model.h"
#include "model/wav_export_worker.h"
#include "playback/preview_player.h"
#include "render/audio_exporter.h"

#include <QMetaObject>
#include <QPointer>
#include <QRunnable>
#include <QThreadPool>

namespace tapegrove {

ExportRuns::ExportRuns(TapegroveModel& model) : m_model(model) {}

ExportRuns::~ExportRuns()
{
    if (m_worker.valid()) {
        m_model.cancellation()->cancel();
        m_worker.wait();
    }
}

void ExportRuns::waitForWorker()
{
    if (m_worker.valid())
        m_worker.wait();
}

std::vector<ExportItem> ExportRuns::pairUp(const std::vector<ExportItem>& items) const
{
    return ExportPlanning::pairUp(items, m_model.linkedPairs());
}

void ExportRuns::runExport(const std::vector<ExportItem>& items, const std::vector<ExportSection>& sections,
                           const QString& title)
{
    // Another job's busy state is never taken over: its end would clear ours.
    if (m_model.busy())
        return;
    const std::optional<ProjectChoice> choice = m_model.choice();
    const std::optional<QString> destination = m_model.destination();
    if (!choice || !destination)
        return;
    const std::vector<ExportItem> list = m_model.joinStereo() ? pairUp(items) : items;
    if (list.empty() || !choice->project.supported())
        return;
    m_model.previewPlayer().stop();

    WavExportJob job;
    job.choice = *choice;
    job.items = list;
    job.leadingSilence = m_model.leadingSilence();
    job.tempoMIDI = m_model.exportTempoMIDI();
    job.flag = std::make_shared<CancellationFlag>();
    m_model.setCancellation(job.flag);

    const ExportPlanning::TempoSummary tempo = ExportPlanning::tempoSummary(choice->project);
    job.tempoLines = tempo.lines;
    job.planLines.append(title);
    job.planLines += tempo.lines;
    job.planLines.append(QString());
    for (const ExportSection& section : sections) {
        job.planLines.append(section.header);
        for (const ExportItem& item : list) {
            if (item.folder == section.folder)
                job.planLines.append(QStringLiteral("   ") + item.base() + QStringLiteral(".wav"));
        }
        for (const QString& note : section.notes)
            job.planLines.append(QStringLiteral("   ") + note);
    }

    QString stem = AudioExporter::safeName(QString(choice->project.name).replace(QLatin1Char('/'), QLatin1Char('-')));
    try {
        job.root = ExportPlanning::createExportRoot(*destination, stem, tempo.shortLabel, QStringLiteral("WAV"));
    } catch (const ArchiveError& error) {
        const QString message = QStringLiteral("ERRO — ") + error.message();
        m_model.setStatus(message);
        m_model.appendLog(message);
        return;
    }

    m_model.setBusy(true);
    m_model.setProgress(0);
    m_model.setStatus(QStringLiteral("Preparando exportação…"));
    m_model.setLastExport(job.root);

    // The worker reaches the model only through queued calls; this part's
    // destructor waits for it, so they never target a dead model.
    if (m_worker.valid())
        m_worker.wait();
    auto done = std::make_shared<std::promise<void>>();
    m_worker = done->get_future();
    TapegroveModel* model = &m_model;
    QThreadPool::globalInstance()->start(QRunnable::create([model, done, job = std::move(job)] {
        const auto post = [model](auto function) {
            QMetaObject::invokeMethod(model, std::move(function), Qt::QueuedConnection);
        };
        WavExportOutcome outcome;
        try {
            outcome = WavExportWorker::run(
                job, [&](const QString& text) { post([model, text] { model->setStatus(text); }); },
                [&](double fraction) { post([model, fraction] { model->setProgress(fraction); }); });
        } catch (const std::exception& error) {
            // Out of memory or the like outside any one item: the model must not stay busy.
            const QString message = QStringLiteral("ERRO — ") + QString::fromLocal8Bit(error.what());
            outcome.logText = message + QLatin1Char('\n');
            outcome.status = message;
            outcome.lastExport = job.root;
        }
        post([model, outcome = std::move(outcome)] {
            model->setLog(model->log() + outcome.logText);
            model->setStatus(outcome.status);
            model->setLastExport(outcome.lastExport);
            model->setBusy(false);
        });
        done->set_value();
    }));
}

} // namespace tapegrove

#pragma once

#include "archive/mix_scene.h"
#include "model/export_item.h"
#include "model/job_worker.h"
#include "model/model_part.h"

#include <QString>

#include <optional>
#include <set>
#include <vector>

namespace tapegrove {

// The model's WAV export runs and the export sheet's actions: planning on the
// main thread, one background worker per run, results posted back to the
// model through the job status. The run's state (busy, progress, status,
// log, last folder, cancellation flag) is the job status's.
class ExportRuns : public ModelPart {
public:
    explicit ExportRuns(TapegroveModel& model) : ModelPart(model) {}
    // Asks a running worker to stop and waits for it.
    ~ExportRuns();

    // The export sheet's confirm action: closes the sheet, then (on a later
    // turn of the event loop) starts the export it describes.
    void performExport();
    // Asks for the WAV folder; a cancelled panel changes nothing.
    void chooseDestination();
    // Every V-Track of every group, one folder per group.
    void exportEverything();
    // The given V-Tracks (absent: the marked ones), one folder per group.
    void convert(const std::optional<std::set<QString>>& only);
    // The V-Tracks each scene plays, one folder per scene.
    void exportScenes(const std::vector<MixScene>& scenes);

    // Starts a planned run unless another long job holds the model busy, or
    // there is no song, folder or item, or the song's mode is not supported.
    void runExport(const std::vector<ExportItem>& items, const std::vector<ExportSection>& sections,
                   const QString& title);

    // The items with the selected song's stereo links joined.
    std::vector<ExportItem> pairUp(const std::vector<ExportItem>& items) const;

    // Blocks until the running worker (if any) has finished; its results are
    // still to be delivered by the event loop.
    void waitForWorker();

private:
    JobWorker m_worker;
};

} // namespace tapegrove

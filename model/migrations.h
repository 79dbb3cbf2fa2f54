#pragma once

#include "base/serial_queue.h"
#include "model/job_worker.h"
#include "model/migration_planning.h"
#include "model/model_part.h"

#include <QString>

#include <memory>
#include <optional>
#include <set>
#include <vector>

namespace tapegrove {

// The model's migrations: the combine list, the projects folder, the song
// parts and the runs to a Live Set, a DAWproject archive, an FCPXML document
// or an AAF file, carried out by one background worker per run whose results
// reach the model through the job status. Also the model's Live Set template
// and project-information actions.
class Migrations : public ModelPart {
public:
    explicit Migrations(TapegroveModel& model) : ModelPart(model) {}
    // Asks a running worker to stop and waits for it, and for a template
    // still being checked.
    ~Migrations();

    void openExport(TapegroveModel::ExportFormat format, bool combine);
    // The folder picker for projects; true when the user chose a folder.
    bool chooseAbletonDestination();
    void prepareCombine();
    void migrateCombined();
    // The export sheet's confirm action for a project format.
    void migrateFromSheet(TapegroveModel::MigrationTarget target);

    // One song's part; absent when its offset has no sample count.
    std::optional<MigrationPart> parts(const ProjectChoice& choice, const std::vector<TrackGroup>& groups,
                                       const std::optional<std::set<QString>>& selection, double offsetSeconds,
                                       const std::optional<QString>& prefix, const QString& songFolder = {}) const;
    void runMigration(const std::vector<MigrationPart>& parts, const QString& title,
                      TapegroveModel::MigrationTarget target);

    // Asks for a Live Set, then checks and installs it in the background;
    // the outcome reaches the log later.
    void chooseAbletonTemplate();
    std::optional<QString> abletonTemplate() const;
    QString customTemplate() const;
    void exportProjectMetadata();

    void waitForWorker();

private:
    JobWorker m_worker;
    // Checks chosen templates one after the other, in the order chosen; made
    // on the first choice.
    std::unique_ptr<SerialQueue> m_templates;
};

} // namespace tapegrove

// The façade's export operations, carried out by its ExportRuns part.

#include "model/export_runs.h"
#include "model/migrations.h"
#include "model/tapegrove_model.h"

namespace tapegrove {

void TapegroveModel::performExport()
{
    m_exportRuns->performExport();
}

void TapegroveModel::chooseDestination()
{
    m_exportRuns->chooseDestination();
}

void TapegroveModel::exportEverything()
{
    m_exportRuns->exportEverything();
}

void TapegroveModel::convert(const std::optional<IdSet>& only)
{
    m_exportRuns->convert(only);
}

void TapegroveModel::exportScenes(const SceneList& scenes)
{
    m_exportRuns->exportScenes(scenes);
}

void TapegroveModel::runExport(const std::vector<ExportItem>& items, const std::vector<ExportSection>& sections,
                               const QString& title)
{
    m_exportRuns->runExport(items, sections, title);
}

std::vector<ExportItem> TapegroveModel::pairUp(const std::vector<ExportItem>& items) const
{
    return m_exportRuns->pairUp(items);
}

void TapegroveModel::openExport(ExportFormat format, bool combine)
{
    m_migrations->openExport(format, combine);
}

bool TapegroveModel::chooseAbletonDestination()
{
    return m_migrations->chooseAbletonDestination();
}

void TapegroveModel::prepareCombine()
{
    m_migrations->prepareCombine();
}

void TapegroveModel::migrateCombined()
{
    m_migrations->migrateCombined();
}

void TapegroveModel::runMigration(const std::vector<MigrationPart>& parts, const QString& title,
                                  MigrationTarget target)
{
    m_migrations->runMigration(parts, title, target);
}

void TapegroveModel::chooseAbletonTemplate()
{
    m_migrations->chooseAbletonTemplate();
}

std::optional<QString> TapegroveModel::abletonTemplate() const
{
    return m_migrations->abletonTemplate();
}

QString TapegroveModel::customTemplate() const
{
    return m_migrations->customTemplate();
}

void TapegroveModel::exportProjectMetadata()
{
    m_migrations->exportProjectMetadata();
}

} // namespace tapegrove

// The façade's export operations, carried out by its ExportRuns part.

#include "model/export_runs.h"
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

} // namespace tapegrove

#include "model/project_file_actions.h"

#include "base/errors.h"
#include "exporters/ableton_exporter.h"
#include "exporters/metadata_exporter.h"

#include <QDir>
#include <QFileInfo>

namespace tapegrove {

void chooseAbletonTemplate(FilePanel& panel, const LogLine& log)
{
    OpenPanelOptions options;
    options.title = QStringLiteral("Modelo do Ableton");
    options.message = QStringLiteral(
        "Escolha um Live Set salvo pela sua versão do Live, com uma pista de áudio e um clipe no arranjo.");
    options.extensions = {QStringLiteral("als")};
    const std::optional<QStringList> chosen = panel.open(options);
    if (!chosen || chosen->isEmpty())
        return;
    const QString path = chosen->first();
    try {
        AbletonExporter::installTemplate(path);
        log(QStringLiteral("Modelo do Ableton atualizado: ") + QFileInfo(path).fileName());
    } catch (const ArchiveError& error) {
        log(QStringLiteral("ERRO no modelo: ") + error.message());
    }
}

void exportProjectMetadata(const ProjectChoice* choice, FilePanel& panel, const LogLine& log, RevealService& reveal)
{
    if (!choice || !choice->image)
        return;
    OpenPanelOptions options;
    options.title = QStringLiteral("Salvar informações do projeto");
    options.foldersOnly = true;
    options.mayCreateFolders = true;
    const std::optional<QStringList> chosen = panel.open(options);
    if (!chosen || chosen->isEmpty())
        return;
    const QString folder = QDir(chosen->first()).filePath(MetadataExporter::folderName(choice->project.name));
    try {
        MetadataExporter::save(*choice->image, choice->project, folder);
    } catch (const ArchiveError& error) {
        log(QStringLiteral("ERRO nos metadados: ") + error.message());
        return;
    }
    log(QStringLiteral("Metadados salvos: ") + folder);
    reveal.reveal(folder);
}

} // namespace tapegrove

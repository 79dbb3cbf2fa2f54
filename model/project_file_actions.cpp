#include "model/project_file_actions.h"

#include "base/errors.h"
#include "exporters/ableton_exporter.h"
#include "exporters/metadata_exporter.h"

#include <QDir>
#include <QFileInfo>

#include <exception>

namespace tapegrove {

std::optional<QString> askForAbletonTemplate(FilePanel& panel)
{
    OpenPanelOptions options;
    options.title = QStringLiteral("Modelo do Ableton");
    options.message = QStringLiteral(
        "Escolha um Live Set salvo pela sua versão do Live, com uma pista de áudio e um clipe no arranjo.");
    options.extensions = {QStringLiteral("als")};
    const std::optional<QStringList> chosen = panel.open(options);
    if (!chosen || chosen->isEmpty())
        return std::nullopt;
    return chosen->first();
}

QString installAbletonTemplate(const QString& path)
{
    try {
        AbletonExporter::installTemplate(path);
    } catch (const ArchiveError& error) {
        return QStringLiteral("ERRO no modelo: ") + error.message();
    } catch (const std::exception& error) {
        return QStringLiteral("ERRO no modelo: ") + QString::fromLocal8Bit(error.what());
    }
    return QStringLiteral("Modelo do Ableton atualizado: ") + QFileInfo(path).fileName();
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

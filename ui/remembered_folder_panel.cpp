#include "ui/remembered_folder_panel.h"

#include <QDir>
#include <QFileInfo>
#include <QSettings>

namespace tapegrove {

namespace {

bool isFolder(const QString& path)
{
    return !path.isEmpty() && QFileInfo(path).isDir();
}

} // namespace

QString PanelFolderRules::startFolder(const QString& requested, const QString& remembered, const QString& home)
{
    if (isFolder(requested))
        return requested;
    if (isFolder(remembered))
        return remembered;
    return home;
}

QString PanelFolderRules::usedFolder(const QString& chosen, bool chosenIsFolder)
{
    if (chosen.isEmpty())
        return {};
    const QFileInfo info(QDir::cleanPath(chosen));
    return chosenIsFolder ? info.absoluteFilePath() : info.absolutePath();
}

RememberedFolderPanel::RememberedFolderPanel(std::shared_ptr<FilePanel> panels, QString home)
    : m_panels(std::move(panels)), m_home(std::move(home))
{}

std::optional<QStringList> RememberedFolderPanel::open(const OpenPanelOptions& options)
{
    OpenPanelOptions shown = options;
    shown.folder = startFolder(options.folder);
    std::optional<QStringList> chosen = m_panels->open(shown);
    if (chosen && !chosen->isEmpty())
        remember(PanelFolderRules::usedFolder(chosen->front(), options.foldersOnly));
    return chosen;
}

std::optional<QString> RememberedFolderPanel::save(const SavePanelOptions& options)
{
    SavePanelOptions shown = options;
    shown.folder = startFolder(options.folder);
    std::optional<QString> chosen = m_panels->save(shown);
    if (chosen)
        remember(PanelFolderRules::usedFolder(*chosen, false));
    return chosen;
}

QString RememberedFolderPanel::startFolder(const QString& requested) const
{
    return PanelFolderRules::startFolder(requested, QSettings().value(QLatin1String(lastFolderKey)).toString(), m_home);
}

void RememberedFolderPanel::remember(const QString& folder)
{
    // A name typed with a "/" may point into a folder that does not exist;
    // the last folder that does stays remembered.
    if (isFolder(folder))
        QSettings().setValue(QLatin1String(lastFolderKey), folder);
}

} // namespace tapegrove

#include "ui/folder_picker_rules.h"

#include "ui/ui_text.h"

#include <QDir>
#include <QFileInfo>

namespace tapegrove {

QString FolderPickerRules::buttonText(const QString& title)
{
    return title + QStringLiteral("…");
}

QString FolderPickerRules::folderName(const std::optional<QString>& path)
{
    if (!path)
        return uiText("não escolhida");
    // "/a/b/" names b, as "/a/b" does.
    const QString clean = QDir::cleanPath(*path);
    return clean == QLatin1String("/") ? clean : QFileInfo(clean).fileName();
}

QString FolderPickerRules::tooltip(const std::optional<QString>& path)
{
    return path ? *path : uiText("Nenhuma pasta escolhida");
}

std::optional<VolumeLine> FolderPickerRules::volumeLine(const std::optional<QString>& volumeName, bool systemVolume)
{
    if (!volumeName)
        return std::nullopt;
    if (systemVolume)
        return VolumeLine{uiText("⚠ no disco do sistema (%@)").replace(QLatin1String("%@"), *volumeName), true};
    return VolumeLine{uiText("em %@").replace(QLatin1String("%@"), *volumeName), false};
}

} // namespace tapegrove

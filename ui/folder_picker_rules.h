#pragma once

#include <QString>

#include <optional>

namespace tapegrove {

// The second line of a folder picker: where the folder lies.
struct VolumeLine {
    QString text;
    bool warning = false; // on the system disk: shown in orange
};

namespace FolderPickerRules {

// The title with an ellipsis right after it.
QString buttonText(const QString& title);
// The folder's last path component, or "não escolhida".
QString folderName(const std::optional<QString>& path);
// The full path, or "Nenhuma pasta escolhida".
QString tooltip(const std::optional<QString>& path);
// Absent when the volume cannot be looked up (no folder, or it is gone).
std::optional<VolumeLine> volumeLine(const std::optional<QString>& volumeName, bool systemVolume);

} // namespace FolderPickerRules

} // namespace tapegrove

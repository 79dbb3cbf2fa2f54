#pragma once

#include "model/file_panel.h"

#include <QDir>

#include <memory>

namespace tapegrove {

// File panels that open where the user last chose something, not in the
// folder the program happened to start in: in the caller's folder when it
// names one that exists, else in the last folder used (kept in the settings),
// else in the home folder. The panels themselves are the wrapped ones.
class RememberedFolderPanel : public FilePanel {
public:
    explicit RememberedFolderPanel(std::shared_ptr<FilePanel> panels, QString home = QDir::homePath());

    std::optional<QStringList> open(const OpenPanelOptions& options) override;
    std::optional<QString> save(const SavePanelOptions& options) override;

    static constexpr const char* lastFolderKey = "lastPanelFolder";

private:
    QString startFolder(const QString& requested) const;
    // Only a folder that exists.
    static void remember(const QString& folder);

    std::shared_ptr<FilePanel> m_panels;
    QString m_home;
};

namespace PanelFolderRules {

// Where a panel opens: `requested` when it is a folder, else `remembered`
// when it is still a folder, else `home`.
QString startFolder(const QString& requested, const QString& remembered, const QString& home);
// The folder to remember after a choice: a chosen folder itself, or the
// folder that holds a chosen file.
QString usedFolder(const QString& chosen, bool chosenIsFolder);

} // namespace PanelFolderRules

} // namespace tapegrove

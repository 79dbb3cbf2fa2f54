#pragma once

#include "model/file_panel.h"

class QWidget;

namespace tapegrove {

// The model's file panels as the desktop's file dialogs, modal to the window
// in front.
class DialogFilePanel : public FilePanel {
public:
    std::optional<QStringList> open(const OpenPanelOptions& options) override;
    std::optional<QString> save(const SavePanelOptions& options) override;
};

namespace FilePanelRules {

// A name filter of the allowed extensions, in both cases (file names on this
// desktop are case-sensitive and backups come as CD.IBQ as well as CD.ibq);
// empty when every file is allowed.
QString nameFilter(const QStringList& extensions);

} // namespace FilePanelRules

} // namespace tapegrove

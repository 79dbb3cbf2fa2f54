#pragma once

#include "model/file_panel.h"

class QFileDialog;
class QWidget;

namespace tapegrove {

// The model's file panels as the desktop's file dialogs, modal to the window
// in front.
class DialogFilePanel : public FilePanel {
public:
    std::optional<QStringList> open(const OpenPanelOptions& options) override;
    std::optional<QString> save(const SavePanelOptions& options) override;
};

// Qt's file list writes its dates and sizes by the system's locale, whatever
// the window's is; this has the dialog write them by the default locale, as
// it does its file types. Done by every panel, before its folder is set.
void listInDefaultLocale(QFileDialog& dialog);

namespace FilePanelRules {

// A name filter of the allowed extensions, in both cases (file names on this
// desktop are case-sensitive and backups come as CD.IBQ as well as CD.ibq);
// empty when every file is allowed.
QString nameFilter(const QStringList& extensions);

} // namespace FilePanelRules

} // namespace tapegrove

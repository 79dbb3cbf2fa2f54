#pragma once

#include "model/file_panel.h"

#include <QPointer>
#include <QWidget>

class QFileDialog;

namespace tapegrove {

// The model's file panels as the desktop's file dialogs, each modal to and
// centred over the main window, or over the sheet in front of it.
class DialogFilePanel : public FilePanel {
public:
    // The main window, once it exists. Until then a panel goes over the
    // active window, if any.
    void setWindow(QWidget* window);
    // What a panel opened now goes over: the sheet in front of the main
    // window, else the main window itself, wherever the keyboard focus is
    // (right after a menu or another dialog closes it may be nowhere).
    QWidget* owner() const;

    std::optional<QStringList> open(const OpenPanelOptions& options) override;
    std::optional<QString> save(const SavePanelOptions& options) override;

private:
    QPointer<QWidget> m_window;
};

// Qt's file list writes its dates and sizes by the system's locale, whatever
// the window's is, and names folders, drives and links in English, its
// Portuguese catalogue lacking those words; this has the dialog write dates
// and sizes by the default locale, as it does its file types, and name every
// kind in Portuguese. Done by every panel, before its folder is set.
void listInDefaultLocale(QFileDialog& dialog);

namespace FilePanelRules {

// A name filter of the allowed extensions, in both cases (file names on this
// desktop are case-sensitive and backups come as CD.IBQ as well as CD.ibq);
// empty when every file is allowed.
QString nameFilter(const QStringList& extensions);

// What an entry of the file list is, in the order Qt's file list tells them
// apart: the root, then a file or a folder (a link counts as what it points
// to), then a link that points nowhere, then anything else.
enum class FileKind { Drive, File, Folder, Link, Other };
// The list's type column for an entry of `kind`: a file's type as the
// desktop describes it (already in the default locale's language), else
// "Arquivo" and its extension; the other kinds in Portuguese.
QString kindText(FileKind kind, const QString& description, const QString& suffix);

} // namespace FilePanelRules

} // namespace tapegrove

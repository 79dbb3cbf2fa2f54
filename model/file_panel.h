#pragma once

#include <QString>
#include <QStringList>

#include <optional>

namespace tapegrove {

// What an open panel shows and allows.
struct OpenPanelOptions {
    QString title;
    QString message;
    QStringList extensions; // allowed file-name extensions, lower case, without the dot; empty: any file
    bool multipleFiles = false;
    bool foldersOnly = false;      // a folder chooser: folders can be chosen, files cannot
    bool mayCreateFolders = false; // the panel offers to make a new folder
    QString folder;                // starting folder; empty for the panel's default
};

// What a save panel shows and proposes.
struct SavePanelOptions {
    QString title;
    QString message;
    QStringList extensions;       // allowed file-name extensions, lower case, without the dot
    QString proposedName;         // file name offered, extension included
    QString folder;               // starting folder; empty for the panel's default
    bool mayCreateFolders = true; // the panel offers to make a new folder
};

// The file panels the model shows. The window implements them with dialogs;
// tests answer them from a script, so nothing ever blocks.
class FilePanel {
public:
    virtual ~FilePanel() = default;
    // The chosen paths, or absent when the user cancels.
    virtual std::optional<QStringList> open(const OpenPanelOptions& options) = 0;
    // The chosen file path, or absent when the user cancels.
    virtual std::optional<QString> save(const SavePanelOptions& options) = 0;
};

} // namespace tapegrove

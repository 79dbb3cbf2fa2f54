#include "ui/dialog_file_panel.h"

#include "ui/plain_text.h"
#include "ui/ui_text.h"

#include <QApplication>
#include <QFileDialog>
#include <QFileInfo>
#include <QFileSystemModel>
#include <QGridLayout>
#include <QIdentityProxyModel>
#include <QLabel>
#include <QLocale>
#include <QMimeDatabase>

namespace tapegrove {

namespace {

// The panel's message above its file list, where the dialog has room for it.
void addMessage(QFileDialog& dialog, const QString& message)
{
    if (message.isEmpty())
        return;
    auto* grid = qobject_cast<QGridLayout*>(dialog.layout());
    if (!grid)
        return;
    auto* label = new PlainLabel(message, &dialog);
    label->setWordWrap(true);
    grid->addWidget(label, grid->rowCount(), 0, 1, grid->columnCount());
}

void prepare(QFileDialog& dialog, const QString& title, const QString& message, const QStringList& extensions,
             const QString& folder, bool mayCreateFolders)
{
    dialog.setWindowTitle(title);
    // The built-in dialog, so the message has a place and tests see one dialog everywhere.
    dialog.setOption(QFileDialog::DontUseNativeDialog);
    listInDefaultLocale(dialog);
    if (!folder.isEmpty())
        dialog.setDirectory(folder);
    // The built-in dialog offers "new folder" unless it is read-only.
    dialog.setOption(QFileDialog::ReadOnly, !mayCreateFolders);
    dialog.setWindowModality(Qt::WindowModal);
    const QString filter = FilePanelRules::nameFilter(extensions);
    if (!filter.isEmpty())
        dialog.setNameFilter(filter);
    addMessage(dialog, message);
}

FilePanelRules::FileKind kindOf(const QFileInfo& info)
{
    using FilePanelRules::FileKind;
    if (info.isRoot())
        return FileKind::Drive;
    if (info.isFile())
        return FileKind::File;
    if (info.isDir())
        return FileKind::Folder;
    return info.isSymLink() ? FileKind::Link : FileKind::Other;
}

// The file list with its size and date columns written by the default
// locale and its type column in Portuguese. The type is named here, from
// what the list already knows, rather than by an icon provider of our own:
// the dialog lists its starting folder as it is made, before a provider could
// be set, and would keep Qt's names for what it listed then.
class DefaultLocaleColumns : public QIdentityProxyModel {
public:
    using QIdentityProxyModel::QIdentityProxyModel;

    QVariant data(const QModelIndex& index, int role) const override
    {
        const auto* files = qobject_cast<const QFileSystemModel*>(sourceModel());
        if (role != Qt::DisplayRole || !files || !index.isValid())
            return QIdentityProxyModel::data(index, role);
        const QModelIndex source = mapToSource(index);
        // The columns of QFileSystemModel: name, size, type, date.
        switch (index.column()) {
            case 1:
                if (files->isDir(source))
                    break;
                return QLocale().formattedDataSize(files->size(source));
            case 2: {
                // Qt's text: the desktop's description of a file's type, or
                // the type's bare name when it has none; empty until listed.
                const QString qtType = QIdentityProxyModel::data(index, role).toString();
                if (qtType.isEmpty())
                    break;
                const QFileInfo info = files->fileInfo(source);
                // The desktop's word for a type it does not know says no more
                // than the bare name would: the backups' own files are such.
                const QMimeDatabase types;
                const bool noDescription = types.mimeTypeForName(qtType).isValid()
                                           || qtType == types.mimeTypeForName(QStringLiteral("application/octet-stream")).comment();
                return FilePanelRules::kindText(kindOf(info), noDescription ? QString() : qtType, info.suffix());
            }
            case 3:
                return QLocale().toString(files->lastModified(source), QLocale::ShortFormat);
            default:
                break;
        }
        return QIdentityProxyModel::data(index, role);
    }
};

} // namespace

void listInDefaultLocale(QFileDialog& dialog)
{
    dialog.setProxyModel(new DefaultLocaleColumns(&dialog));
}

QString FilePanelRules::nameFilter(const QStringList& extensions)
{
    QStringList patterns;
    for (const QString& extension : extensions) {
        patterns.append(QStringLiteral("*.") + extension.toLower());
        patterns.append(QStringLiteral("*.") + extension.toUpper());
    }
    patterns.removeDuplicates();
    if (patterns.isEmpty())
        return {};
    return uiText("Arquivos (%@)").replace(QLatin1String("%@"), patterns.join(QLatin1Char(' ')));
}

QString FilePanelRules::kindText(FileKind kind, const QString& description, const QString& suffix)
{
    switch (kind) {
        case FileKind::Drive:
            return uiText("Unidade");
        case FileKind::Folder:
            return uiText("Pasta");
        case FileKind::Link:
            return uiText("Atalho");
        case FileKind::Other:
            return uiText("Desconhecido");
        case FileKind::File:
            break;
    }
    if (!description.isEmpty())
        return description;
    if (suffix.isEmpty())
        return uiText("Arquivo");
    return uiText("Arquivo %@").replace(QLatin1String("%@"), suffix.toUpper());
}

void DialogFilePanel::setWindow(QWidget* window)
{
    m_window = window;
}

QWidget* DialogFilePanel::owner() const
{
    if (!m_window)
        return QApplication::activeWindow();
    QWidget* modal = QApplication::activeModalWidget();
    for (QWidget* widget = modal; widget; widget = widget->parentWidget()) {
        if (widget == m_window)
            return modal;
    }
    return m_window;
}

std::optional<QStringList> DialogFilePanel::open(const OpenPanelOptions& options)
{
    QFileDialog dialog(owner());
    prepare(dialog, options.title, options.message, options.extensions, options.folder, options.mayCreateFolders);
    dialog.setAcceptMode(QFileDialog::AcceptOpen);
    if (options.foldersOnly) {
        dialog.setFileMode(QFileDialog::Directory);
        dialog.setOption(QFileDialog::ShowDirsOnly);
    } else {
        dialog.setFileMode(options.multipleFiles ? QFileDialog::ExistingFiles : QFileDialog::ExistingFile);
    }
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty())
        return std::nullopt;
    return dialog.selectedFiles();
}

std::optional<QString> DialogFilePanel::save(const SavePanelOptions& options)
{
    QFileDialog dialog(owner());
    prepare(dialog, options.title, options.message, options.extensions, options.folder, options.mayCreateFolders);
    dialog.setAcceptMode(QFileDialog::AcceptSave);
    dialog.setFileMode(QFileDialog::AnyFile);
    if (!options.extensions.isEmpty())
        dialog.setDefaultSuffix(options.extensions.front());
    if (!options.proposedName.isEmpty())
        dialog.selectFile(options.proposedName);
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty())
        return std::nullopt;
    return dialog.selectedFiles().front();
}

} // namespace tapegrove

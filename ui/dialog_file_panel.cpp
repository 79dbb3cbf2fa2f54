#include "ui/dialog_file_panel.h"

#include "ui/plain_text.h"
#include "ui/ui_text.h"

#include <QApplication>
#include <QFileDialog>
#include <QFileSystemModel>
#include <QGridLayout>
#include <QIdentityProxyModel>
#include <QLabel>
#include <QLocale>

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

// The file list with its size and date columns written by the default locale.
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

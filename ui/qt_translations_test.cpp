#include "ui/qt_translations.h"

#include "cdread/cd_reader.h"
#include "playback/mixer_fader_scale.h"
#include "testing/file_fixtures.h"
#include "testing/qt_printers.h"
#include "testing/song_values.h"
#include "testing/user_folders.h"
#include "ui/cdread/read_cd_view.h"
#include "ui/dialog_file_panel.h"
#include "ui/inspector_rules.h"
#include "ui/mixer/mixer_hardware_rules.h"
#include "ui/mixer/mixer_meter_rules.h"

#include <QAbstractButton>
#include <QAbstractProxyModel>
#include <QApplication>
#include <QDialogButtonBox>
#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QFileInfo>
#include <QFileSystemModel>
#include <QLabel>
#include <QLocale>
#include <QMimeDatabase>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTimer>
#include <QTranslator>
#include <QTreeView>

#include <gtest/gtest.h>

#include <memory>

namespace tapegrove {
namespace {

// The texts a dialog shows in its labels and buttons.
QStringList shownTexts(const QWidget& dialog)
{
    QStringList texts;
    for (const QLabel* label : dialog.findChildren<QLabel*>())
        texts.append(label->text());
    for (const QAbstractButton* button : dialog.findChildren<QAbstractButton*>())
        texts.append(button->text());
    return texts;
}

TEST(QtTranslations, QtsOwnDialogsSpeakPortuguese)
{
    std::unique_ptr<QTranslator> translator(installQtTranslations(nullptr));
    ASSERT_NE(translator, nullptr) << "qtbase_pt_BR.qm is missing (qt6-translations-l10n)";

    QFileDialog panel;
    panel.setOption(QFileDialog::DontUseNativeDialog);
    panel.setFileMode(QFileDialog::Directory);
    const QStringList texts = shownTexts(panel);
    for (const char* english : {"Look in:", "Directory:", "Files of type:", "&Choose", "Cancel", "File &name:"})
        EXPECT_FALSE(texts.contains(QLatin1String(english))) << english;
    EXPECT_TRUE(texts.contains(QStringLiteral("Cancelar"))) << texts.join(" | ").toStdString();

    QDialogButtonBox buttons(QDialogButtonBox::Ok | QDialogButtonBox::Cancel | QDialogButtonBox::Save);
    EXPECT_EQ(buttons.button(QDialogButtonBox::Cancel)->text(), QStringLiteral("Cancelar"));
    EXPECT_EQ(buttons.button(QDialogButtonBox::Save)->text(), QStringLiteral("Salvar"));

    // Taken out again, Qt speaks English: the change came from the translation.
    QCoreApplication::removeTranslator(translator.get());
    QDialogButtonBox english(QDialogButtonBox::Cancel);
    EXPECT_EQ(english.button(QDialogButtonBox::Cancel)->text(), QStringLiteral("Cancel"));
}

// The program under the Portuguese default locale, as it runs; the locale
// the test found is restored after.
struct PortugueseLocale : ::testing::Test {
    PortugueseLocale() { usePortugueseLocale(); }
    ~PortugueseLocale() override { QLocale::setDefault(m_before); }

private:
    QLocale m_before = QLocale();
};

// A binary file of 3,461,120 bytes in a folder of its own.
struct ListedFile {
    ListedFile()
    {
        QFile file(path);
        EXPECT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(QByteArray(3461120, '\x01'));
    }
    QTemporaryDir dir;
    QString path = dir.filePath(QStringLiteral("CD.ibq"));
};

TEST_F(PortugueseLocale, TheFilePanelsListDatesSizesAndTypesInPortuguese)
{
    testkit::UserFolders folders;
    const ListedFile listed;
    QFileDialog panel;
    panel.setOption(QFileDialog::DontUseNativeDialog);
    listInDefaultLocale(panel);
    panel.setDirectory(listed.dir.path());
    auto* files = panel.findChild<QFileSystemModel*>();
    ASSERT_NE(files, nullptr);
    const auto shown = [&](int column) {
        const QModelIndex source = files->index(listed.path).siblingAtColumn(column);
        return panel.proxyModel()->mapFromSource(source).data().toString();
    };
    ASSERT_TRUE(testkit::waitUntil([&] { return files->size(files->index(listed.path)) == 3461120; }));

    const QFileInfo info(listed.path);
    const QLocale brazil(QLocale::Portuguese, QLocale::Brazil);
    EXPECT_EQ(shown(1), brazil.formattedDataSize(info.size()));
    // The type's description from the desktop's file types, in the default locale's language.
    const QString type = QMimeDatabase().mimeTypeForFile(info).comment();
    EXPECT_EQ(shown(2), type);
    QLocale::setDefault(QLocale::c());
    EXPECT_NE(QMimeDatabase().mimeTypeForFile(info).comment(), type) << "the type is not in Portuguese";
    usePortugueseLocale();
    EXPECT_EQ(shown(3), brazil.toString(info.lastModified(), QLocale::ShortFormat));
    EXPECT_NE(shown(3), QLocale::c().toString(info.lastModified(), QLocale::ShortFormat));
}

// Written again by the default locale, the list still gives back the file
// the user picks.
TEST_F(PortugueseLocale, APanelStillGivesTheChosenFile)
{
    testkit::UserFolders folders;
    const ListedFile listed;
    QTimer pick;
    pick.setInterval(20);
    QObject::connect(&pick, &QTimer::timeout, [&] {
        if (auto* dialog = qobject_cast<QFileDialog*>(QApplication::activeModalWidget())) {
            pick.stop();
            // The panel leaves its name field alone while the field has the
            // keyboard focus, as it may once the panel is active.
            if (QWidget* focused = dialog->focusWidget())
                focused->clearFocus();
            dialog->selectFile(listed.path);
            QMetaObject::invokeMethod(dialog, "accept");
        }
    });
    pick.start();
    OpenPanelOptions options;
    options.folder = listed.dir.path();
    EXPECT_EQ(DialogFilePanel().open(options), std::optional<QStringList>(QStringList{listed.path}));
}

TEST(FilePanelRules, EveryKindIsNamedInPortuguese)
{
    using FilePanelRules::FileKind;
    const struct {
        FileKind kind;
        const char* description;
        const char* suffix;
        const char* expected;
    } kinds[] = {
        {FileKind::Folder, "", "", "Pasta"},
        {FileKind::Folder, "", "old", "Pasta"},
        {FileKind::Drive, "", "", "Unidade"},
        {FileKind::Link, "", "ibq", "Atalho"},
        {FileKind::Other, "", "", "Desconhecido"},
        // A file: the desktop's description, else its extension.
        {FileKind::File, "Áudio WAV", "wav", "Áudio WAV"},
        {FileKind::File, "", "ibp", "Arquivo IBP"},
        {FileKind::File, "", "Vsimg", "Arquivo VSIMG"},
        {FileKind::File, "", "", "Arquivo"},
    };
    for (const auto& row : kinds) {
        EXPECT_EQ(FilePanelRules::kindText(row.kind, QString::fromUtf8(row.description), QString::fromUtf8(row.suffix)),
                  QString::fromUtf8(row.expected))
            << row.expected;
    }
}

// A panel opened in the folder the program runs in, which the dialog lists
// while it is being made: its folders read "Pasta" in the type column, its
// files keep the desktop's Portuguese description.
TEST_F(PortugueseLocale, AnOpenPanelNamesItsFoldersInPortuguese)
{
    std::unique_ptr<QTranslator> translator(installQtTranslations(nullptr));
    testkit::UserFolders folders;
    const ListedFile listed;
    ASSERT_TRUE(QDir(listed.dir.path()).mkdir(QStringLiteral("Backups")));
    const QString folder = listed.dir.filePath(QStringLiteral("Backups"));
    // A backup's own file, of a type the desktop does not know.
    const QString backup = listed.dir.filePath(QStringLiteral("CD.ibp"));
    testkit::writeFile(backup, QByteArray("\x00\x01\x02\x03", 4));
    const QString before = QDir::currentPath();
    ASSERT_TRUE(QDir::setCurrent(listed.dir.path()));
    QString folderType;
    QString fileType;
    QString backupType;
    QTimer look;
    look.setInterval(20);
    QObject::connect(&look, &QTimer::timeout, [&] {
        auto* dialog = qobject_cast<QFileDialog*>(QApplication::activeModalWidget());
        if (!dialog)
            return;
        look.stop();
        auto* files = dialog->findChild<QFileSystemModel*>();
        auto* list = dialog->findChild<QTreeView*>(QStringLiteral("treeView"));
        if (files && list) {
            // What the list's type column shows, once the entry has been looked at.
            const auto typeOf = [&](const QString& path) {
                return dialog->proxyModel()->mapFromSource(files->index(path, 2)).data().toString();
            };
            testkit::waitUntil([&] {
                return !typeOf(folder).isEmpty() && !typeOf(listed.path).isEmpty() && !typeOf(backup).isEmpty();
            });
            EXPECT_EQ(list->model(), dialog->proxyModel()) << "the list shows the Portuguese columns";
            folderType = typeOf(folder);
            fileType = typeOf(listed.path);
            backupType = typeOf(backup);
        }
        dialog->reject();
    });
    look.start();
    OpenPanelOptions options;
    options.folder = listed.dir.path();
    DialogFilePanel().open(options);
    QDir::setCurrent(before);
    EXPECT_EQ(folderType, QStringLiteral("Pasta"));
    EXPECT_EQ(fileType, QMimeDatabase().mimeTypeForFile(listed.path).comment());
    EXPECT_EQ(backupType, QStringLiteral("Arquivo IBP"));
}

// The window's own number texts keep their point under the Portuguese
// default locale: they are built with fixed formats, not by the locale.
TEST_F(PortugueseLocale, TheWindowsNumberTextsKeepTheirFormat)
{
    using testkit::event;
    const AudioTrack track = testkit::vtrack(1, 1, {event(0, 66150, 0, "TAKE0001")});
    const InspectorRules::InfoRows rows = InspectorRules::trackRows(track, 44100, {}, nullptr);
    const struct {
        const char* what;
        QString shown;
        const char* expected;
    } texts[] = {
        {"fader", MixerHardwareRules::faderText(MixerFaderScale::position(0.0f)), "0.0 dB"},
        {"fader above 0", MixerHardwareRules::faderText(MixerFaderScale::position(3.5f)), "+3.5 dB"},
        {"meter", MixerMeterRules::valueText(0.5f), "-6.0 dB"},
        {"V-Track audio", rows[2].value, "1.5 s · 1 trecho(s)"},
        {"copy speed", CDReader::speedText(3000, 100000, 10), "0.6 MB/s · faltam ~6 min"},
        {"disc", ReadCDView::discChoice({"sr0", "VS", 734003200, "CD-R"}), "VS · CD-R · 700 MB (sr0)"},
        {"copied", ReadCDView::megabytesRow(150000, 358400), "292 de 700 MB"},
    };
    for (const auto& text : texts)
        EXPECT_EQ(text.shown, QString::fromUtf8(text.expected)) << text.what;
    // What they rest on: Qt's plain number texts ignore the default locale.
    EXPECT_EQ(QString::number(1234.5), QStringLiteral("1234.5"));
    EXPECT_EQ(QStringLiteral("%1").arg(1234.5), QStringLiteral("1234.5"));
    EXPECT_EQ(QString::asprintf("%.1f", 1234.5), QStringLiteral("1234.5"));
    EXPECT_EQ(QLocale().toString(1234.5), QStringLiteral("1.234,5")) << "the default is Portuguese";
}

} // namespace
} // namespace tapegrove

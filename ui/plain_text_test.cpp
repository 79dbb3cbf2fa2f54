#include "ui/plain_text.h"

#include "cdread/cd_reader.h"
#include "testing/record_builders.h"
#include "ui/cdread/read_cd_sheet.h"
#include "ui/export/combine_list.h"
#include "ui/export/combine_row.h"
#include "ui/export/export_sheet.h"
#include "ui/info_grid.h"
#include "ui/inspector_group.h"
#include "ui/main_window.h"
#include "ui/mixer/console_plate.h"
#include "ui/mixer/mixer_channel_strip.h"
#include "ui/report/log_view.h"
#include "ui/report/report_tab.h"
#include "ui/sheet_presenter.h"
#include "ui/song_header.h"
#include "ui/status_bar.h"
#include "ui/widget_test_support.h"

#include <QCheckBox>
#include <QDir>
#include <QKeySequence>
#include <QTemporaryDir>
#include <QTextDocument>
#include <QToolButton>
#include <QWindow>

namespace tapegrove {
namespace {

// A name that Qt would read as HTML (and load /dev/zero as an image for),
// with an ampersand that a button or menu would turn into a shortcut.
const QString kHostile = QStringLiteral(R"(<img src="/dev/zero"><b>x</b> & y)");

// What a tooltip shows: Qt reads it as HTML when it looks like markup.
QString shownToolTip(const QString& tip)
{
    if (!Qt::mightBeRichText(tip))
        return tip;
    QTextDocument document;
    document.setHtml(tip);
    return document.toPlainText();
}

// What a button or menu item shows: "&&" is one ampersand, a lone "&" marks
// the shortcut letter and is not shown.
QString shownButtonText(const QString& text)
{
    QString shown;
    for (qsizetype i = 0; i < text.size(); ++i) {
        if (text[i] == QLatin1Char('&') && i + 1 < text.size())
            ++i;
        shown += text[i];
    }
    return shown;
}

// Labels, tooltips, buttons and window titles show each text exactly as written
// and no outside text makes a keyboard shortcut.
TEST(PlainTextTest, LabelsToolTipsButtonsAndTitlesShowTextAsWritten)
{
    const QString texts[] = {
        kHostile,
        QStringLiteral("&lt;b&gt;escaped&lt;/b&gt;"),
        QStringLiteral("<!DOCTYPE html><p>page</p>"),
        QStringLiteral("Rock & Roll &&"),
        QStringLiteral("  two  spaces  <i>"),
        QStringLiteral("linha 1\nlinha <u>2</u>"),
        QStringLiteral("Canção nº 1"),
        QStringLiteral("Banda [*] [*][*]"),
        QString(),
    };
    for (const QString& text : texts) {
        SCOPED_TRACE(text.toStdString());
        const PlainLabel made(text);
        EXPECT_EQ(made.textFormat(), Qt::PlainText);
        EXPECT_EQ(made.text(), text);
        PlainLabel later;
        later.setText(text);
        EXPECT_EQ(later.textFormat(), Qt::PlainText);

        EXPECT_EQ(shownToolTip(plainToolTip(text)), text);

        const QString button = plainButtonText(text);
        EXPECT_EQ(shownButtonText(button), text);
        EXPECT_TRUE(QKeySequence::mnemonic(button).isEmpty()) << "no shortcut";

        QWidget window;
        window.setWindowTitle(plainWindowTitle(text));
        window.winId();
        EXPECT_EQ(window.windowHandle()->title(), text);
    }
    EXPECT_EQ(plainToolTip(QStringLiteral("Pasta: /home/x")), QStringLiteral("Pasta: /home/x")) << "unchanged";
}

using testkit::event;
using testkit::vtrack;
using testkit::WindowFixture;

QString shownTexts(QWidget* view)
{
    QStringList texts;
    if (auto* label = qobject_cast<QLabel*>(view))
        texts.append(label->text());
    for (const QLabel* label : view->findChildren<QLabel*>())
        texts.append(label->text());
    return texts.join(QStringLiteral(" | "));
}

// A song, its V-Track, image folder and session named with markup, a status
// and a log line quoting the name, and the sheets that list songs and folders: every
// view shows the characters, every label of them is plain text, and no
// tooltip or button reads the name as markup or a shortcut.
TEST_F(WindowFixture, NamesPathsAndMessagesFromOutsideAreShownAsWritten)
{
    // A folder's name cannot hold "/"; the rest of the markup stays.
    const QString folderName = QString(kHostile).remove(QLatin1Char('/'));
    MusicProject first = testkit::song(
        QStringLiteral("a-0"), {vtrack(1, 1, {event(0, 44100, 0, "T1")}), vtrack(2, 1, {event(0, 44100, 0, "T2")})});
    first.name = kHostile;
    first.tracks[0].name = kHostile;
    MusicProject second = testkit::song(QStringLiteral("a-1"), {vtrack(1, 1, {event(0, 44100, 0, "T3")})});
    second.name = kHostile;
    const QByteArray blank = testkit::BackupBuilder()
                                 .record(QStringLiteral("SONG"), testkit::SongRecord{QStringLiteral("VAZIA")}.bytes())
                                 .record(QStringLiteral("EVENTLST"), testkit::EventListRecord{}.bytes())
                                 .bytes();
    const ImageRef image = std::make_shared<const ArchiveImage>(
        testkit::volumeOf(blank, QStringLiteral("/imagens/") + folderName + QStringLiteral("/CD.ibq")));
    window = makeWindow();
    window->show();
    testkit::listAndSelect(*model, {first, second}, first.id, image);
    testkit::internals(*model).jobStatus().setStatus(QStringLiteral("ERRO — ") + kHostile);
    testkit::internals(*model).jobStatus().appendLog(QStringLiteral("Exportado: ") + kHostile);
    testkit::internals(*model).sessions().setSessionURL(QStringLiteral("/tmp/") + folderName
                                                        + QStringLiteral(" [*].vssession"));

    // The sheets as the application registers them.
    QTemporaryDir dir;
    CDReaderSetup setup;
    setup.arguments = {QStringLiteral("--imagens=") + QDir(dir.path()).filePath(folderName)};
    setup.workRoot = dir.path();
    CDReader reader(std::move(setup));
    window->setSheetFactory(
        MainWindow::Sheet::Export, [this](QWidget* parent) -> QDialog* { return new ExportSheet(*model, parent); },
        SheetPresenter::Lifetime::Kept);
    window->setSheetFactory(
        MainWindow::Sheet::ReadCD,
        [this, &reader](QWidget* parent) -> QDialog* { return new ReadCDSheet(*model, reader, parent); },
        SheetPresenter::Lifetime::Kept);
    model->openExport(TapegroveModel::ExportFormat::Ableton, false);
    auto* exportSheet = qobject_cast<ExportSheet*>(window->sheet(MainWindow::Sheet::Export).dialog());
    ASSERT_TRUE(exportSheet);
    exportSheet->combineToggle()->click();
    const auto* combined = exportSheet->combineList();
    model->setShowExport(false);
    model->setShowReadCD(true);
    auto* readSheet = qobject_cast<ReadCDSheet*>(window->sheet(MainWindow::Sheet::ReadCD).dialog());
    ASSERT_TRUE(readSheet);

    auto* header = window->findChild<SongHeader*>();
    auto* status = window->findChild<StatusBar*>();
    auto* report = window->findChild<ReportTab*>();
    ASSERT_TRUE(header && status && report);
    const struct {
        const char* view;
        QWidget* widget;
        QString text;
    } views[] = {
        {"song header", header, kHostile},
        {"inspector's CD row", window->findChild<InfoGrid*>(), folderName},
        {"status bar", status->statusLabel(), kHostile},
        {"export sheet's first combined song", combined->row(QStringLiteral("a-0")), kHostile},
        {"export sheet's second combined song", combined->row(QStringLiteral("a-1")), kHostile},
        {"read-CD sheet's images folder", readSheet, folderName},
    };
    for (const auto& v : views) {
        SCOPED_TRACE(v.view);
        ASSERT_TRUE(v.widget);
        QList<QLabel*> labels = v.widget->findChildren<QLabel*>();
        if (auto* label = qobject_cast<QLabel*>(v.widget))
            labels.append(label);
        const auto shown = std::find_if(labels.begin(), labels.end(),
                                        [&](const QLabel* label) { return label->text().contains(v.text); });
        ASSERT_NE(shown, labels.end()) << shownTexts(v.widget).toStdString();
        EXPECT_EQ((*shown)->textFormat(), Qt::PlainText);
    }

    // The report's log, in a box of plain text, shows the line once the report is shown.
    model->setMainTab(TapegroveModel::MainTab::Report);
    EXPECT_TRUE(report->log()->toPlainText().contains(QStringLiteral("Exportado: ") + kHostile))
        << report->log()->toPlainText().toStdString();
    model->setMainTab(TapegroveModel::MainTab::Tracks);

    // Every label anywhere is plain text, whatever it shows today.
    for (QWidget* top : std::initializer_list<QWidget*>{window.get(), exportSheet, readSheet}) {
        for (const QLabel* label : top->findChildren<QLabel*>())
            EXPECT_EQ(label->textFormat(), Qt::PlainText) << label->text().toStdString();
    }

    EXPECT_EQ(window->windowHandle()->title(), folderName + QStringLiteral(" [*]")) << "the session's name";

    // Tooltips read as they are written: the status's and the mixer's name plate.
    EXPECT_EQ(shownToolTip(status->statusLabel()->toolTip()), QStringLiteral("ERRO — ") + kHostile);
    int plates = 0;
    for (MixerChannelStrip* strip : window->findChildren<MixerChannelStrip*>()) {
        if (strip->namePlate()->text() != kHostile)
            continue;
        ++plates;
        EXPECT_EQ(shownToolTip(strip->namePlate()->toolTip()), kHostile);
    }
    EXPECT_EQ(plates, 1) << "the strip of the V-Track named with markup";

    // Buttons show the name with its ampersand and make no shortcut: the
    // group inspector's member button for the V-Track.
    model->setInspected(InspectedItem::group(model->groups().front().id));
    auto* groupInspector = window->findChild<GroupInspector*>();
    ASSERT_TRUE(groupInspector);
    int named = 0;
    for (QToolButton* button : groupInspector->memberButtons()) {
        if (!button->text().contains(QStringLiteral("x</b>")))
            continue;
        ++named;
        EXPECT_TRUE(shownButtonText(button->text()).contains(kHostile)) << button->text().toStdString();
        EXPECT_TRUE(QKeySequence::mnemonic(button->text()).isEmpty()) << button->text().toStdString();
    }
    EXPECT_EQ(named, 1);
    window.reset(); // its read-CD sheet uses the reader
}

} // namespace
} // namespace tapegrove

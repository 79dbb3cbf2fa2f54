// A file dropped on a text field of the window is opened, as anywhere else on
// the window, and never typed into the field.
#include "ui/text_field_drops.h"

#include "ui/cdread/read_cd_sheet.h"
#include "ui/export/export_sheet.h"
#include "ui/inspector_panel.h"
#include "ui/name_field.h"
#include "ui/rename_popover.h"
#include "ui/song_header.h"
#include "ui/widget_test_support.h"

#include <QApplication>
#include <QDialog>
#include <QDropEvent>
#include <QLineEdit>
#include <QMimeData>
#include <QTest>
#include <QToolButton>
#include <QUrl>
#include <QWindow>

#include <functional>

namespace tapegrove {
namespace {

using testkit::WindowFixture;

// Whether the drag's enter and its drop were accepted, by the filter or by the widget under the
// pointer.
struct Delivered {
    bool entered = false;
    bool dropped = false;
};

// A drag of `data` onto the middle of `target`, delivered as the desktop
// delivers one: to the window under the pointer, which finds the widget.
Delivered dragOnto(QWidget* target, const QMimeData& data)
{
    // The events go to the native window, not the field, so Qt's own routing finds the widget
    // under the point and the application's filter sees it as the receiver.
    QWidget* top = target->window();
    QWindow* handle = top->windowHandle();
    if (!handle) {
        // Both flags stay false, so the caller's expectations fail as well.
        ADD_FAILURE() << "the field's window is not shown";
        return {};
    }
    // The field's centre in the coordinates of its top-level widget, which is where the window
    // handle expects the point.
    const QPoint at = target->mapTo(top, target->rect().center());
    QDragEnterEvent enter(at, Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(handle, &enter);
    QDragMoveEvent move(at, Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(handle, &move);
    QDropEvent drop(at, Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(handle, &drop);
    // Acceptance is read after each event has been sent, since the filter or the field sets it
    // during delivery.
    return {enter.isAccepted(), drop.isAccepted()};
}

// A file as a file manager drags it: its address, also offered as text.
void offerFile(QMimeData& data, const QString& path)
{
    const QUrl url = QUrl::fromLocalFile(path);
    data.setUrls({url});
    // The text is set too, so without the filter a line edit would take the address as text and
    // type it in.
    data.setText(url.toString());
}

// The pane may hold more than one NameField; only a visible one can be the drop target. It returns
// nullptr when none is shown, and the callers assert against that.
QWidget* visibleNameField(QWidget* pane)
{
    for (NameField* field : pane->findChildren<NameField*>())
        if (field->isVisible())
            return field;
    return nullptr;
}

// The window is shown and exposed before any test, because dragOnto needs its native window
// handle.
struct TextFieldDropsTest : WindowFixture {
    void SetUp() override
    {
        listTwoSongs();
        window = makeWindow();
        TapegroveModel* shared = &*model;
        CDReader* reader = model.cdReader;
        // The sheet factories capture the model and CD reader as plain pointers rather than the
        // fixture.
        window->setSheetFactory(
            MainWindow::Sheet::Export, [shared](QWidget* parent) { return new ExportSheet(*shared, parent); },
            SheetPresenter::Lifetime::Kept);
        window->setSheetFactory(
            MainWindow::Sheet::ReadCD,
            [shared, reader](QWidget* parent) { return new ReadCDSheet(*shared, *reader, parent); },
            SheetPresenter::Lifetime::Kept);
        window->show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(window.get()));
    }
    // The lines "only images" the model logged: a file that is no image, dropped.
    qsizetype refusals() const { return model->log().count(QStringLiteral("Somente imagens IBP/IBQ")); }

    // Every text field of the window, its popover and its sheets, each shown
    // by the step before it is named.
    struct Field {
        const char* name;
        std::function<QLineEdit*()> show;
    };
    // Each step builds on the state the steps before it leave behind, so the list must run in this
    // order.
    std::vector<Field> fields()
    {
        const auto line = [](QWidget* widget) { return qobject_cast<QLineEdit*>(widget); };
        return {
            {"song name", [&] { return line(visibleNameField(window->inspectorPane())); }},
            {"V-Track name",
             [&] {
                 // Inspecting a V-Track swaps the inspector's visible name field for the track's
                 // own.
                 model->setInspected(InspectedItem::track(QStringLiteral("1-1")));
                 return line(visibleNameField(window->inspectorPane()));
             }},
            {"rename popover",
             [&] {
                 SongHeader* header = window->findChild<SongHeader*>();
                 header->renameButton()->click();
                 return header->popover().isVisible() ? header->popover().field() : nullptr;
             }},
            {"combine name",
             [&] {
                 model->openExport(TapegroveModel::ExportFormat::Ableton, true);
                 QDialog* sheet = window->sheet(MainWindow::Sheet::Export).dialog();
                 // The sheet holds several line edits, so the field is picked by its text matching
                 // the model's combine name.
                 for (QLineEdit* field : sheet->findChildren<QLineEdit*>())
                     if (field->isVisible() && field->text() == model->combineName())
                         return field;
                 return static_cast<QLineEdit*>(nullptr);
             }},
            {"disc name",
             [&] {
                 // The export sheet left open by the step before is hidden first, and then the
                 // read-CD sheet is shown.
                 model->setShowExport(false);
                 model->setShowReadCD(true);
                 QDialog* sheet = window->sheet(MainWindow::Sheet::ReadCD).dialog();
                 for (QLineEdit* field : sheet->findChildren<QLineEdit*>())
                     if (field->isVisible() && field->text() == model.cdReader->discName())
                         return field;
                 return static_cast<QLineEdit*>(nullptr);
             }},
        };
    }
};

TEST_F(TextFieldDropsTest, AFileDroppedOnAnyTextFieldIsOpenedNotTyped)
{
    QMimeData file;
    // The file is no image, so the model refuses it and logs one more line; that extra line proves
    // the drop reached the model.
    offerFile(file, folders.root() + QStringLiteral("/leia-me.txt"));
    for (const Field& f : fields()) {
        SCOPED_TRACE(f.name);
        QLineEdit* field = f.show();
        ASSERT_NE(field, nullptr);
        const QString before = field->text();
        const qsizetype refused = refusals();
        const Delivered delivered = dragOnto(field, file);
        EXPECT_TRUE(delivered.entered);
        EXPECT_TRUE(delivered.dropped);
        // An unchanged field shows the filter handled the drop and the line edit never got it.
        EXPECT_EQ(field->text(), before) << "the address was typed in";
        EXPECT_EQ(refusals(), refused + 1) << "the model was not given the file";
    }
}

TEST_F(TextFieldDropsTest, TextThatIsNoFileIsStillTypedIn)
{
    QLineEdit* field = qobject_cast<QLineEdit*>(visibleNameField(window->inspectorPane()));
    ASSERT_NE(field, nullptr);
    QMimeData text;
    text.setText(QStringLiteral("Sereia"));
    const qsizetype refused = refusals();
    EXPECT_TRUE(dragOnto(field, text).dropped);
    EXPECT_TRUE(field->text().contains(QStringLiteral("Sereia"))) << field->text().toStdString();
    EXPECT_EQ(refusals(), refused);

    // An address on the web is text too.
    QMimeData link;
    // The URL is not a local file, so carriesFiles is false and the address is typed in like plain
    // text.
    link.setUrls({QUrl(QStringLiteral("https://example.com/CD.ibq"))});
    link.setText(QStringLiteral("https://example.com/CD.ibq"));
    EXPECT_TRUE(dragOnto(field, link).dropped);
    EXPECT_TRUE(field->text().contains(QStringLiteral("example.com"))) << field->text().toStdString();
    EXPECT_EQ(refusals(), refused);
}

TEST(TextFieldDropsRules, CarriesFilesWhenOneAddressIsALocalFile)
{
    // One local file anywhere in the list is enough; an empty list or only web addresses give
    // false. The text set on every row plays no part in the result.
    const struct {
        QList<QUrl> urls;
        bool files;
    } rows[] = {
        {{}, false},
        {{QUrl(QStringLiteral("https://example.com/CD.ibq"))}, false},
        {{QUrl::fromLocalFile(QStringLiteral("/tmp/CD.ibq"))}, true},
        {{QUrl(QStringLiteral("https://example.com/a")), QUrl::fromLocalFile(QStringLiteral("/tmp/b"))}, true},
    };
    for (const auto& row : rows) {
        QMimeData data;
        data.setUrls(row.urls);
        data.setText(QStringLiteral("texto"));
        EXPECT_EQ(TextFieldDrops::carriesFiles(data), row.files) << row.urls.size();
    }
}

} // namespace
} // namespace tapegrove

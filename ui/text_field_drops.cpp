#include "ui/text_field_drops.h"

#include <QApplication>
#include <QDropEvent>
#include <QFileDialog>
#include <QLineEdit>
#include <QMimeData>
#include <QPlainTextEdit>
#include <QTextEdit>
#include <QUrl>

#include <algorithm>

namespace tapegrove {

TextFieldDrops::TextFieldDrops(QWidget& window, Open open) : QObject(&window), m_window(window), m_open(std::move(open))
{
    // Fields come and go with the selection and the sheets; the application
    // sees the drags of all of them.
    QCoreApplication::instance()->installEventFilter(this);
}

bool TextFieldDrops::carriesFiles(const QMimeData& data)
{
    const QList<QUrl> urls = data.urls();
    return std::any_of(urls.begin(), urls.end(), [](const QUrl& url) { return url.isLocalFile(); });
}

bool TextFieldDrops::eventFilter(QObject* watched, QEvent* event)
{
    const QEvent::Type type = event->type();
    if (type != QEvent::DragEnter && type != QEvent::DragMove && type != QEvent::Drop)
        return false;
    auto* drop = static_cast<QDropEvent*>(event);
    if (!drop->mimeData() || !carriesFiles(*drop->mimeData()) || !ownsTextField(watched))
        return false;
    if (type == QEvent::Drop)
        m_open(*drop->mimeData());
    drop->acceptProposedAction();
    return true;
}

// A line edit (an editable combo box types into one too) or the page of a
// text edit, inside the window, its popovers or its sheets, and not inside one
// of Qt's file panels.
bool TextFieldDrops::ownsTextField(QObject* receiver) const
{
    auto* widget = qobject_cast<QWidget*>(receiver);
    if (!widget)
        return false;
    const auto* area = qobject_cast<const QAbstractScrollArea*>(widget->parentWidget());
    const bool textPage = area && area->viewport() == widget
                          && (qobject_cast<const QTextEdit*>(area) || qobject_cast<const QPlainTextEdit*>(area));
    if (!qobject_cast<QLineEdit*>(widget) && !textPage)
        return false;
    for (const QWidget* up = widget; up; up = up->parentWidget()) {
        if (up == &m_window)
            return true;
        if (qobject_cast<const QFileDialog*>(up))
            return false;
    }
    return false;
}

} // namespace tapegrove

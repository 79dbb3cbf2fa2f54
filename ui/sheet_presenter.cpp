#include "ui/sheet_presenter.h"

#include "ui/window_rules.h"

#include <QDialog>
#include <QEvent>
#include <QLayout>
#include <QMainWindow>

#include <algorithm>

namespace tapegrove {

SheetPresenter::SheetPresenter(QWidget& window, std::function<bool()> shown, std::function<void(bool)> setShown,
                               QObject* parent)
    : QObject(parent), m_window(window), m_shown(std::move(shown)), m_setShown(std::move(setShown))
{
    m_window.installEventFilter(this);
}

QRect SheetPresenter::room() const
{
    QRect room = m_window.rect();
    // The central widget starts under the menu bar and the toolbars.
    if (const auto* main = qobject_cast<const QMainWindow*>(&m_window); main && main->centralWidget())
        room.setTop(main->centralWidget()->geometry().top());
    return room;
}

void SheetPresenter::place()
{
    if (!m_dialog)
        return;
    const QRect area = WindowRules::sheetArea(room(), m_dialog->width());
    // A window manager's title bar, if any, takes from the same room.
    const int frame = m_dialog->frameGeometry().height() - m_dialog->height();
    const int height = std::max(0, area.height() - frame);
    if (m_dialog->maximumHeight() != height) {
        m_dialog->setMaximumHeight(height);
        // The sheet measures its content again against the new bound.
        if (QLayout* layout = m_dialog->layout())
            layout->invalidate();
    }
    m_dialog->move(m_window.mapToGlobal(area.topLeft()));
}

bool SheetPresenter::eventFilter(QObject* watched, QEvent* event)
{
    const QEvent::Type type = event->type();
    if (watched == &m_window && (type == QEvent::Resize || type == QEvent::Move)) {
        if (m_dialog && m_dialog->isVisible())
            place();
    } else if (watched == m_dialog && type == QEvent::Show) {
        // Also when the sheet shows itself.
        place();
    }
    return QObject::eventFilter(watched, event);
}

void SheetPresenter::sync()
{
    if (m_shown()) {
        show();
        return;
    }
    if (!m_dialog)
        return;
    QPointer<QDialog> dialog = m_dialog;
    if (m_lifetime == Lifetime::PerShowing)
        m_dialog = nullptr;
    if (dialog->isVisible())
        dialog->reject();
    // A sheet may refuse to close while the work it follows runs: it stays,
    // and so does its flag.
    if (dialog && dialog->isVisible()) {
        m_dialog = dialog;
        m_setShown(true);
    }
}

void SheetPresenter::show()
{
    if (!m_dialog) {
        // A sheet that does not exist yet cannot be shown: the flag goes back
        // down so the next request is a change again.
        if (!m_factory) {
            m_setShown(false);
            return;
        }
        m_dialog = m_factory(&m_window);
        if (!m_dialog) {
            m_setShown(false);
            return;
        }
        m_dialog->setWindowModality(Qt::WindowModal);
        if (m_lifetime == Lifetime::PerShowing)
            m_dialog->setAttribute(Qt::WA_DeleteOnClose);
        connect(m_dialog, &QDialog::finished, this, [this] { m_setShown(false); });
        m_dialog->installEventFilter(this);
    }
    if (!m_dialog->isVisible()) {
        place();
        m_dialog->open();
    }
}

} // namespace tapegrove

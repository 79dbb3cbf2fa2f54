#include "ui/sheet_presenter.h"

#include <QDialog>

namespace tapegrove {

SheetPresenter::SheetPresenter(QWidget& window, std::function<bool()> shown, std::function<void(bool)> setShown,
                               QObject* parent)
    : QObject(parent), m_window(window), m_shown(std::move(shown)), m_setShown(std::move(setShown))
{}

void SheetPresenter::sync()
{
    const bool shown = m_shown();
    if (shown && !m_dialog) {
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
        m_dialog->setAttribute(Qt::WA_DeleteOnClose);
        connect(m_dialog, &QDialog::finished, this, [this] { m_setShown(false); });
        m_dialog->open();
    } else if (!shown && m_dialog) {
        QDialog* dialog = m_dialog;
        m_dialog = nullptr;
        dialog->reject();
    }
}

} // namespace tapegrove

#include "ui/sheet_presenter.h"

#include <QDialog>

namespace tapegrove {

SheetPresenter::SheetPresenter(QWidget& window, std::function<bool()> shown, std::function<void(bool)> setShown,
                               QObject* parent)
    : QObject(parent), m_window(window), m_shown(std::move(shown)), m_setShown(std::move(setShown))
{}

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
    }
    if (!m_dialog->isVisible())
        m_dialog->open();
}

} // namespace tapegrove

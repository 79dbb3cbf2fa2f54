#pragma once

#include <QDialog>
#include <QObject>
#include <QPointer>

#include <functional>

class QWidget;

namespace tapegrove {

// Shows a window-modal sheet while a model flag is set, and clears the flag
// when the sheet closes by any means. The sheet itself comes from a factory
// that the sheet's own code registers.
class SheetPresenter : public QObject {
    Q_OBJECT

public:
    using Factory = std::function<QDialog*(QWidget* parent)>;

    SheetPresenter(QWidget& window, std::function<bool()> shown, std::function<void(bool)> setShown,
                   QObject* parent = nullptr);

    void setFactory(Factory factory) { m_factory = std::move(factory); }
    // Call when the flag changes.
    void sync();
    QDialog* dialog() const { return m_dialog; }

private:
    QWidget& m_window;
    std::function<bool()> m_shown;
    std::function<void(bool)> m_setShown;
    Factory m_factory;
    QPointer<QDialog> m_dialog;
};

} // namespace tapegrove

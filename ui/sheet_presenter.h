#pragma once

#include <QDialog>
#include <QObject>
#include <QPointer>
#include <QRect>

#include <functional>

class QEvent;
class QWidget;

namespace tapegrove {

// Shows a window-modal sheet while a model flag is set, and clears the flag
// when the sheet closes by any means. The sheet itself comes from a factory
// that the sheet's own code registers. The sheet hangs from under the
// window's menu bar and toolbar, centred, and may be no taller than the room
// left under them: its maximum height says so, and the sheet fits its content
// to it.
class SheetPresenter : public QObject {
    Q_OBJECT

public:
    using Factory = std::function<QDialog*(QWidget* parent)>;
    enum class Lifetime {
        PerShowing, // made for each request, deleted when it closes
        Kept,       // made on the first request, then hidden and shown again
    };

    SheetPresenter(QWidget& window, std::function<bool()> shown, std::function<void(bool)> setShown,
                   QObject* parent = nullptr);

    void setFactory(Factory factory, Lifetime lifetime = Lifetime::PerShowing)
    {
        m_factory = std::move(factory);
        m_lifetime = lifetime;
    }
    // Call when the flag changes.
    void sync();
    QDialog* dialog() const { return m_dialog; }
    // The window's area a sheet may take, in the window's coordinates.
    QRect room() const;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void show();
    void place();

    QWidget& m_window;
    std::function<bool()> m_shown;
    std::function<void(bool)> m_setShown;
    Factory m_factory;
    Lifetime m_lifetime = Lifetime::PerShowing;
    QPointer<QDialog> m_dialog;
};

} // namespace tapegrove

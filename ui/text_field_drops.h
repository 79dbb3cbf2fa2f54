#pragma once

#include <QObject>

#include <functional>

class QMimeData;
class QWidget;

namespace tapegrove {

// Qt's text fields type the address of a dropped file into themselves. In the
// window a file is never text: dropped on any text field of the window, of its
// popovers or of its sheets, it goes where a drop anywhere else on the window
// goes. A drop of text that names no file is still typed in, and Qt's own file
// panels keep their behaviour.
class TextFieldDrops : public QObject {
public:
    using Open = std::function<void(const QMimeData&)>;

    // Watches the application's drag events for the text fields of `window`.
    TextFieldDrops(QWidget& window, Open open);

    // Whether a drag carries at least one local file.
    static bool carriesFiles(const QMimeData& data);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    bool ownsTextField(QObject* receiver) const;

    QWidget& m_window;
    Open m_open;
};

} // namespace tapegrove

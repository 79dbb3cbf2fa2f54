#pragma once

#include <QWidget>

#include <functional>

class QLabel;
class QToolButton;

namespace tapegrove {

// An inspector's heading in small capitals, with a button back to the song's
// data when `onClose` is given.
class InspectorTitle : public QWidget {
    Q_OBJECT

public:
    InspectorTitle(const QString& kind, std::function<void()> onClose, QWidget* parent = nullptr);

    QLabel* label() const { return m_label; }
    QToolButton* closeButton() const { return m_close; }

private:
    QLabel* m_label;
    QToolButton* m_close = nullptr;
};

} // namespace tapegrove

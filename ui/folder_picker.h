#pragma once

#include <QWidget>

#include <functional>
#include <optional>

class QLabel;
class QPushButton;

namespace tapegrove {

class ElidedLabel;

// A row that shows an output folder and the volume it lies on, warning when
// that is the system disk; its button calls the owner's `choose`, which opens
// the owner's own folder panel and hands the new folder back with setFolder().
class FolderPicker : public QWidget {
    Q_OBJECT

public:
    FolderPicker(const QString& title, const QString& symbol, std::function<void()> choose, QWidget* parent = nullptr);

    // Looks the volume up again every time.
    void setFolder(const std::optional<QString>& path);

    QPushButton* button() const { return m_button; }
    QLabel* nameLabel() const;
    QLabel* volumeLabel() const { return m_volume; }

private:
    std::function<void()> m_choose;
    QPushButton* m_button;
    ElidedLabel* m_name;
    QLabel* m_volume;
    QWidget* m_column;
};

} // namespace tapegrove

#pragma once

#include <QAbstractButton>
#include <QColor>
#include <QFont>

namespace tapegrove {

// A MUTE or SOLO key of a channel strip: a lamp over a small plate, lit in
// the key's colour while active. Clicking it only asks for the change; the
// strip sets `active` from the model.
class HardwareKey : public QAbstractButton {
    Q_OBJECT

public:
    HardwareKey(const QString& title, const QColor& colour, QWidget* parent = nullptr);

    bool active() const { return m_active; }
    // Also sets the accessibility value "Ativo" or "Inativo".
    void setActive(bool active);

    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    QColor m_colour;
    // The key's font narrowed so the legend fits inside the plate's border.
    QFont m_legend;
    bool m_active = false;
};

} // namespace tapegrove

#pragma once

#include "ui/mixer/mixer_hardware_rules.h"

#include <QFont>
#include <QPointF>
#include <QRectF>
#include <QString>
#include <QWidget>

#include <functional>
#include <vector>

class QVariant;

namespace tapegrove {

// The console's custom-drawn control: a fader (a slot with a printed dB scale
// and a grooved cap) or a pan knob (a round knob with a pointer and a dotted
// arc). Its value is a position 0-1; a mouse gesture reports every
// intermediate position to `preview` and the final one once to `commit`, and
// an arrow key or an accessibility step reports to both at once. Accessibility
// sees it as a slider. A disabled control (or one in a disabled parent)
// ignores the mouse, the keys and accessibility changes.
class VSHardwareControl : public QWidget {
    Q_OBJECT

public:
    explicit VSHardwareControl(QWidget* parent = nullptr);

    MixerHardwareKind kind() const { return m_kind; }
    void setKind(MixerHardwareKind kind);
    // The master fader's red cap.
    bool red() const { return m_red; }
    void setRed(bool red);
    double position() const { return m_position; }
    // Clamped to 0-1; redraws.
    void setPosition(double position);
    // A mouse gesture that began here is in progress.
    bool tracking() const { return m_tracking; }

    // A keyboard or accessibility step: false (and nothing changes) while
    // disabled; otherwise moves, then previews and commits the new position.
    bool adjust(double step);
    // An accessibility value: acts only while enabled and on a number.
    bool setAccessibilityValue(const QVariant& value);
    // What the readout and accessibility show: "C", "L12", "0.0 dB".
    QString valueText() const;

    // Points the control keeps free on either side of a fader's face, where
    // a narrow fader's scale labels may reach: the face is drawn that far in.
    void setSideRoom(int points);
    // A printed label of the fader's scale, its box in the control's
    // coordinates.
    struct ScaleLabel {
        QRectF box;
        QString text;
    };
    std::vector<ScaleLabel> scaleLabels() const;
    static QFont scaleFont();

    std::function<void(double)> preview;
    std::function<void(double)> commit;

    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void changeEvent(QEvent* event) override;

private:
    void press(QPointF at, bool doubleClick);
    void moveTo(double position);
    void drawFader(QPainter& painter) const;
    // A fader's face, the control less its side room.
    double faceWidth() const;
    void drawPan(QPainter& painter) const;

    MixerHardwareKind m_kind = MixerHardwareKind::Fader;
    bool m_red = false;
    int m_sideRoom = 0;
    double m_position = 0.9;
    bool m_tracking = false;
    double m_offset = 0;
    QPointF m_anchor;
    double m_initial = 0;
    // Whether the running gesture previewed anything: a plain click on a pan
    // knob moves nothing, so it stores nothing either.
    bool m_previewed = false;
};

// What a view hands its hardware control on every update. The position is
// copied only while no gesture runs, so a model update that arrives during a
// drag never moves the control under the user's hand.
struct MixerHardwareControl {
    using Kind = MixerHardwareKind;

    double value = 0;
    QString title; // the accessibility name
    bool red = false;
    std::function<void(double)> preview;
    std::function<void(double)> commit;

    void applyTo(VSHardwareControl& control) const;
};

} // namespace tapegrove

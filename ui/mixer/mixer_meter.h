#pragma once

#include <QPointer>
#include <QWidget>

class QVariantAnimation;

namespace tapegrove {

class MixerMeterReading;

// A vertical peak meter over one reading of the mixer: scale lines every
// 10 dB, a blue bar, and a held-peak line that turns red while the reading
// reports clipping. It repaints only when what it shows moved by a pixel or
// changed colour, so a meter at rest costs nothing. A new peak is reached in
// a short linear glide rather than a jump.
class MixerMeter : public QWidget {
    Q_OBJECT

public:
    explicit MixerMeter(MixerMeterReading& reading, QWidget* parent = nullptr);

    MixerMeterReading* reading() const;
    // The accessibility value: "-12.3 dB", "−∞ dB".
    QString valueText() const;
    // Repaints since construction (tests).
    int paints() const { return m_paints; }

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    struct Shown {
        int bar = 0;
        int held = 0;
        bool clipped = false;
        friend bool operator==(const Shown&, const Shown&) = default;
    };
    // Bar and held-peak levels as fractions of the height.
    struct Levels {
        double bar = 0;
        double held = 0;
    };
    Levels target() const;
    Levels current() const;
    Shown measure() const;
    void follow();
    void repaintIfMoved();

    QPointer<MixerMeterReading> m_reading;
    QVariantAnimation* m_glide;
    Levels m_from;
    Levels m_to;
    double m_progress = 1;
    float m_lastPeak = 0;
    Shown m_shown;
    int m_paints = 0;
};

} // namespace tapegrove

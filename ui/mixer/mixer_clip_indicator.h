#pragma once

#include "ui/plain_text.h"

#include <QPointer>

namespace tapegrove {

class MixerMeterReading;

// The clip lamp: "CLIP", red while its reading reports clipping, faint blue
// otherwise. How long it stays lit is the reading's rule.
class MixerClipIndicator : public PlainLabel {
    Q_OBJECT

public:
    explicit MixerClipIndicator(MixerMeterReading& reading, QWidget* parent = nullptr);

    bool lit() const { return m_lit; }

private:
    void follow();
    void paintLamp();

    QPointer<MixerMeterReading> m_reading;
    bool m_lit = false;
};

} // namespace tapegrove

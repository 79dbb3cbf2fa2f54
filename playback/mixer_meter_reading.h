#pragma once

#include "playback/mixer_meter_envelope.h"

#include <QObject>

namespace tapegrove {

// One meter of the console as its views watch it, on the main thread. The
// engine feeds it the peak since the previous update; it announces a change
// only when the envelope really changed, so a silent meter at rest costs the
// views nothing.
class MixerMeterReading : public QObject {
    Q_OBJECT
    Q_PROPERTY(float peak READ peak NOTIFY envelopeChanged)
    Q_PROPERTY(float heldPeak READ heldPeak NOTIFY envelopeChanged)
    Q_PROPERTY(bool clipped READ clipped NOTIFY envelopeChanged)

public:
    using QObject::QObject;

    const MixerMeterEnvelope& envelope() const { return m_envelope; }
    float peak() const { return m_envelope.level; }
    float heldPeak() const { return m_envelope.held; }
    bool clipped() const { return m_envelope.clipped(); }

    void update(float peak, double elapsed);
    // Back to rest; announced even when already at rest.
    void reset();

signals:
    void envelopeChanged();

private:
    MixerMeterEnvelope m_envelope;
};

} // namespace tapegrove

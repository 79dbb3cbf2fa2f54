#include "playback/mixer_meter_reading.h"

namespace tapegrove {

void MixerMeterReading::update(float peak, double elapsed)
{
    MixerMeterEnvelope next = m_envelope;
    next.update(peak, elapsed);
    if (next == m_envelope)
        return;
    m_envelope = next;
    emit envelopeChanged();
}

void MixerMeterReading::reset()
{
    m_envelope = MixerMeterEnvelope();
    emit envelopeChanged();
}

} // namespace tapegrove

/*
 * Shows a "CLIP" label whose colour follows a meter reading's clipped state: built with the
 * current state, it repaints only when an envelopeChanged signal finds that the state has flipped.
 */
#include "ui/mixer/mixer_clip_indicator.h"

#include "playback/mixer_meter_reading.h"
#include "ui/mixer/console_palette.h"
#include "ui/mixer/console_plate.h"
#include "ui/plain_text.h"

namespace tapegrove {

MixerClipIndicator::MixerClipIndicator(MixerMeterReading& reading, QWidget* parent)
    : PlainLabel(QStringLiteral("CLIP"), parent), m_reading(&reading), m_lit(reading.clipped())
{
    setFont(consoleFont(8, QFont::Bold, true));
    setAlignment(Qt::AlignCenter);
    paintLamp();
    connect(&reading, &MixerMeterReading::envelopeChanged, this, &MixerClipIndicator::follow);
}

void MixerClipIndicator::follow()
{
    // The reading is held through a QPointer, so once it is destroyed the lamp reads as unlit.
    const bool lit = m_reading && m_reading->clipped();
    if (lit == m_lit)
        return;
    m_lit = lit;
    paintLamp();
}

void MixerClipIndicator::paintLamp()
{
    QPalette lamp = palette();
    lamp.setColor(QPalette::WindowText, m_lit ? consoleRed() : meterInk(0.25f));
    setPalette(lamp);
}

} // namespace tapegrove

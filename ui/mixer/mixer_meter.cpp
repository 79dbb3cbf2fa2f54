/*
 * Draws a vertical peak meter from a MixerMeterReading. Each envelopeChanged signal lets follow()
 * retarget the bar and the held line through MixerMeterRules. A 35 ms QVariantAnimation then moves
 * the bar from where it stood. measure() turns the interpolated levels into whole pixel rows, and
 * update() is called only when those rows or the clip flag change. paintEvent draws from the
 * cached m_shown, not from the reading. The first meter built also installs an accessibility
 * factory that exposes the peak as dB text.
 */
#include "ui/mixer/mixer_meter.h"

#include "playback/mixer_meter_reading.h"
#include "ui/mixer/console_palette.h"
#include "ui/mixer/mixer_meter_rules.h"
#include "ui/ui_text.h"

#include <QAccessible>
#include <QAccessibleWidget>
#include <QPainter>
#include <QVariantAnimation>

#include <cmath>

namespace tapegrove {

namespace {

// Presents the meter to assistive tools as an indicator whose Value text is the reading's peak in
// dB; other text kinds use the widget's defaults.
class MeterAccessible : public QAccessibleWidget {
public:
    explicit MeterAccessible(MixerMeter* meter) : QAccessibleWidget(meter, QAccessible::Indicator) {}

    QString text(QAccessible::Text type) const override
    {
        if (type == QAccessible::Value)
            return static_cast<MixerMeter*>(widget())->valueText();
        return QAccessibleWidget::text(type);
    }
};

// Qt asks this for every object; it answers only for widgets whose class name is the namespaced
// MixerMeter and returns nullptr so any other object gets its usual interface.
QAccessibleInterface* meterAccessible(const QString& className, QObject* object)
{
    if (className == QLatin1String("tapegrove::MixerMeter") && object && object->isWidgetType())
        return new MeterAccessible(static_cast<MixerMeter*>(object));
    return nullptr;
}

} // namespace

MixerMeter::MixerMeter(MixerMeterReading& reading, QWidget* parent)
    : QWidget(parent), m_reading(&reading), m_glide(new QVariantAnimation(this))
{
    // The function-local static runs the lambda once per process, so later meters do not install
    // the factory again.
    static const bool installed = [] {
        QAccessible::installFactory(meterAccessible);
        return true;
    }();
    Q_UNUSED(installed);
    setAccessibleName(uiText("Medidor de pico"));
    setAttribute(Qt::WA_TransparentForMouseEvents);
    setMinimumSize(2, 12);
    // The glide drives m_progress from 0 to 1 in 35 ms, and current() interpolates m_from toward
    // m_to by it.
    m_glide->setDuration(35);
    m_glide->setStartValue(0.0);
    m_glide->setEndValue(1.0);
    connect(m_glide, &QVariantAnimation::valueChanged, this, [this](const QVariant& value) {
        m_progress = value.toDouble();
        repaintIfMoved();
    });
    // The meter starts at rest: m_progress defaults to 1 and from equals to, so the first paint
    // shows the reading's level without a glide.
    connect(&reading, &MixerMeterReading::envelopeChanged, this, &MixerMeter::follow);
    m_lastPeak = reading.peak();
    m_from = m_to = target();
    m_shown = measure();
}

MixerMeterReading* MixerMeter::reading() const
{
    return m_reading.data();
}

QString MixerMeter::valueText() const
{
    // Once the reading is destroyed the QPointer is null and the text falls back to silence.
    return MixerMeterRules::valueText(m_reading ? m_reading->peak() : 0.0f);
}

MixerMeter::Levels MixerMeter::target() const
{
    if (!m_reading)
        return {};
    return {MixerMeterRules::level(m_reading->peak()), MixerMeterRules::level(m_reading->heldPeak())};
}

// Linear interpolation, e.g. bar 0.2 to 0.8 at progress 0.5 gives 0.5.
MixerMeter::Levels MixerMeter::current() const
{
    return {m_from.bar + (m_to.bar - m_from.bar) * m_progress, m_from.held + (m_to.held - m_from.held) * m_progress};
}

// In a 90-row meter, a bar level of 1/3 gives 30 rows; a held level of 1.0 gives 88, so the 2-row
// line's top touches the top edge.
MixerMeter::Shown MixerMeter::measure() const
{
    const double h = height();
    const Levels now = current();
    return {static_cast<int>(std::lround(h * now.bar)),
            static_cast<int>(std::lround(std::max(h * now.held - 2.0, 0.0))), m_reading && m_reading->clipped()};
}

// Only a new peak restarts the glide; a held-peak change alone just retargets, and when no glide
// runs it snaps m_from too so the meter stays at rest.
void MixerMeter::follow()
{
    if (!m_reading)
        return;
    const float peak = m_reading->peak();
    if (peak != m_lastPeak) {
        // Glide from where the meter stands now.
        m_lastPeak = peak;
        // Taking current() before m_to changes lets a mid-glide bar continue from where it is
        // instead of jumping.
        m_from = current();
        m_to = target();
        m_progress = 0;
        m_glide->stop();
        m_glide->start();
    } else {
        m_to = target();
        if (m_glide->state() != QAbstractAnimation::Running)
            m_from = m_to;
    }
    repaintIfMoved();
}

// A change under a pixel is skipped, e.g. a peak of 0.9999 after 1.0 moves the bar far less than
// one row of 90.
void MixerMeter::repaintIfMoved()
{
    const Shown now = measure();
    if (now == m_shown)
        return;
    m_shown = now;
    update();
}

void MixerMeter::resizeEvent(QResizeEvent* event)
{
    m_shown = measure();
    QWidget::resizeEvent(event);
}

void MixerMeter::paintEvent(QPaintEvent*)
{
    ++m_paints;
    QPainter painter(this);
    const int w = width();
    const double h = height();
    // Seven faint scale lines, a sixth of the height apart; across the 60 dB span each step is 10
    // dB.
    for (int i = 0; i <= 6; ++i) {
        const double lift = h * i / 6.0;
        painter.fillRect(QRectF(0, h - 1 - lift, w, 1), meterInk(0.15f));
    }
    painter.fillRect(QRectF(0, h - m_shown.bar, w, m_shown.bar), meterInk());
    // The held line is 2 rows tall with its bottom m_shown.held rows above the bottom edge, drawn
    // red while clipped.
    painter.fillRect(QRectF(0, h - 2 - m_shown.held, w, 2), m_shown.clipped ? consoleRed() : meterInk());
}

} // namespace tapegrove

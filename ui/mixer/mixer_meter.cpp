#include "ui/mixer/mixer_meter.h"

#include "playback/mixer_meter_reading.h"
#include "ui/mixer/console_palette.h"
#include "ui/mixer/mixer_meter_rules.h"
#include "ui/ui_text.h"

#include <QAccessible>
#include <QAccessibleWidget>
#include <QPainter>

#include <cmath>

namespace tapegrove {

namespace {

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

QAccessibleInterface* meterAccessible(const QString& className, QObject* object)
{
    if (className == QLatin1String("tapegrove::MixerMeter") && object && object->isWidgetType())
        return new MeterAccessible(static_cast<MixerMeter*>(object));
    return nullptr;
}

} // namespace

MixerMeter::MixerMeter(MixerMeterReading& reading, QWidget* parent) : QWidget(parent), m_reading(&reading)
{
    static const bool installed = [] {
        QAccessible::installFactory(meterAccessible);
        return true;
    }();
    Q_UNUSED(installed);
    setAccessibleName(uiText("Medidor de pico"));
    setAttribute(Qt::WA_TransparentForMouseEvents);
    setMinimumSize(2, 12);
    connect(&reading, &MixerMeterReading::envelopeChanged, this, &MixerMeter::follow);
    m_shown = measure();
}

MixerMeterReading* MixerMeter::reading() const
{
    return m_reading.data();
}

QString MixerMeter::valueText() const
{
    return MixerMeterRules::valueText(m_reading ? m_reading->peak() : 0.0f);
}

MixerMeter::Shown MixerMeter::measure() const
{
    if (!m_reading)
        return {};
    const double h = height();
    return {static_cast<int>(std::lround(MixerMeterRules::barHeight(h, m_reading->peak()))),
            static_cast<int>(std::lround(MixerMeterRules::heldLineLift(h, m_reading->heldPeak()))),
            m_reading->clipped()};
}

void MixerMeter::follow()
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
    for (int i = 0; i <= 6; ++i) {
        const double lift = h * i / 6.0;
        painter.fillRect(QRectF(0, h - 1 - lift, w, 1), meterInk(0.15f));
    }
    painter.fillRect(QRectF(0, h - m_shown.bar, w, m_shown.bar), meterInk());
    painter.fillRect(QRectF(0, h - 2 - m_shown.held, w, 2), m_shown.clipped ? consoleRed() : meterInk());
}

} // namespace tapegrove

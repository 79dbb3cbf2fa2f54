/*
 * Builds the console's master column and binds its fader to the mixer state and engine. The top is
 * a glass meter window with the left and right master meters. Below it sits a fixed-height centre
 * column of printed plates and a clip indicator, and the fader fills the rest. Fader previews go
 * to the engine only while it is ready, and released values are written into the model's mixer
 * state. Any model or engine signal listed in the constructor re-runs refresh, which moves the
 * fader to the stored master level and disables the strip while the model is busy.
 */
#include "ui/mixer/mixer_master_strip.h"

#include "model/tapegrove_model.h"
#include "playback/mixer_engine.h"
#include "ui/mixer/console_palette.h"
#include "ui/mixer/console_plate.h"
#include "ui/mixer/mixer_channel_strip.h"
#include "ui/mixer/mixer_clip_indicator.h"
#include "ui/mixer/mixer_fader.h"
#include "ui/mixer/mixer_meter.h"
#include "ui/ui_text.h"

#include <QHBoxLayout>
#include <QPainter>
#include <QSpacerItem>
#include <QVBoxLayout>

namespace tapegrove {

namespace {

ConsolePlate* plate(const QString& text, const QFont& font, const QColor& ink, int height, QWidget* parent)
{
    auto* label = new ConsolePlate(font, ink, height, parent);
    label->setText(text);
    return label;
}

// An expanding spacer at least 4 points high, so the gaps share whatever height the centre column
// has left.
QSpacerItem* gap()
{
    return new QSpacerItem(0, 4, QSizePolicy::Minimum, QSizePolicy::Expanding);
}

} // namespace

MixerMasterStrip::MixerMasterStrip(TapegroveModel& model, QWidget* parent)
    : QWidget(parent), m_model(model), m_engine(model.mixer())
{
    // Children that draw with the inherited WindowText colour draw in white.
    QPalette white = palette();
    white.setColor(QPalette::WindowText, Qt::white);
    setPalette(white);
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);

    auto* window = new QWidget(this);
    m_meterWindow = window;
    // Starts at the channel strip's meter window height. setMeterWindowHeight can change it later.
    window->setFixedHeight(MixerChannelStrip::kMeterWindowHeight);
    window->setAutoFillBackground(true);
    QPalette glass = window->palette();
    glass.setColor(QPalette::Window, meterGlass());
    window->setPalette(glass);
    auto* windowColumn = new QVBoxLayout(window);
    windowColumn->setContentsMargins(0, 7, 0, 7);
    windowColumn->setSpacing(4);
    windowColumn->addWidget(plate(QStringLiteral("MASTER"), consoleFont(9, QFont::Bold, true), meterInk(), 0, window));
    auto* meters = new QHBoxLayout;
    meters->setContentsMargins(13, 0, 13, 0);
    meters->setSpacing(5);
    m_left = new MixerMeter(m_engine.masterReading(0), window);
    m_right = new MixerMeter(m_engine.masterReading(1), window);
    meters->addWidget(m_left);
    meters->addWidget(m_right);
    windowColumn->addLayout(meters, 1);
    windowColumn->addWidget(
        plate(QStringLiteral("L       R"), consoleFont(8, QFont::Normal, true), meterInk(), 0, window));
    column->addWidget(window);

    auto* centre = new QWidget(this);
    centre->setFixedHeight(MixerChannelStrip::kControlColumnHeight);
    auto* rows = new QVBoxLayout(centre);
    rows->setContentsMargins(0, 0, 0, 0);
    rows->setSpacing(0);
    ConsolePlate* monitor =
        plate(QStringLiteral("MONITOR"), consoleFont(8, QFont::Medium, false), consoleFace(), 12, centre);
    monitor->setBackground(consoleBand());
    rows->addWidget(monitor);
    rows->addItem(gap());
    QFont rounded = consoleFont(16, QFont::Bold, false);
    rounded.setStyleHint(QFont::SansSerif);
    rows->addWidget(plate(QStringLiteral("Roland"), rounded, Qt::white, 0, centre));
    rows->addWidget(plate(QStringLiteral("VS-1680"), consoleFont(10, QFont::Bold, true), Qt::white, 0, centre));
    rows->addItem(gap());
    // Fed the engine's last reading slot, kLevels - 1.
    m_clip = new MixerClipIndicator(m_engine.reading(MixerEngine::kLevels - 1), centre);
    rows->addWidget(m_clip);
    rows->addItem(gap());
    ConsolePlate* name = plate(QStringLiteral("MASTER"), consoleFont(9, QFont::Bold, false), consoleFace(), 20, centre);
    name->setBackground(consoleBand());
    rows->addWidget(name);
    column->addWidget(centre);

    m_fader = new MixerFader(uiText("Fader master"), true, this);
    // An Ignored size policy lets the stretch factor of 1 below decide the fader's height rather
    // than its size hint.
    m_fader->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Ignored);
    auto* faderBox = new QVBoxLayout;
    // Labels on a narrow fader may extend into this side room, as faderLabelBox allows.
    m_fader->setSideRoom(MixerTabRules::kFaderSideRoom);
    faderBox->setContentsMargins(0, static_cast<int>(MixerTabRules::kFaderGap), 0, 0);
    faderBox->addWidget(m_fader);
    column->addLayout(faderBox, 1);

    m_fader->previewLevel = [this](std::optional<float> decibels) {
        // Previews made before the engine is ready are dropped.
        if (m_engine.ready())
            m_engine.setMaster(decibels);
    };
    m_fader->writeLevel = [this](std::optional<float> decibels) {
        // An absent level is stored as is, so dragging to the bottom clears masterDB.
        m_model.editMixer([decibels](MixerState& state) { state.masterDB = decibels; });
    };

    const auto follow = [this] { refresh(); };
    // Each of these signals triggers the same refresh, which rereads everything it shows.
    for (auto signal : {&TapegroveModel::mixerStatesChanged, &TapegroveModel::choicesChanged,
                        &TapegroveModel::selectedProjectChanged, &TapegroveModel::busyChanged})
        connect(&model, signal, this, follow);
    for (auto signal : {&MixerEngine::stateChanged, &MixerEngine::readyChanged, &MixerEngine::preparingChanged,
                        &MixerEngine::projectIDChanged})
        connect(&m_engine, signal, this, follow);
    // Brings the fader and enabled state in line with the model before any signal arrives.
    refresh();
}

void MixerMasterStrip::setMeterWindowHeight(int height)
{
    // Resets the height only when either bound differs, so repeated calls with the same height
    // leave the widget untouched.
    if (m_meterWindow->minimumHeight() != height || m_meterWindow->maximumHeight() != height)
        m_meterWindow->setFixedHeight(height);
}

void MixerMasterStrip::refresh()
{
    m_fader->follow(m_model.currentMixerState().masterDB);
    // Disabling the strip also ends a drag in progress without storing it.
    setEnabled(!m_model.busy());
}

void MixerMasterStrip::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    // A translucent black wash darkens the strip, and a one-pixel darker line marks its left edge.
    painter.fillRect(rect(), QColor::fromRgbF(0, 0, 0, 0.13f));
    painter.fillRect(QRect(0, 0, 1, height()), QColor::fromRgbF(0, 0, 0, 0.4f));
}

} // namespace tapegrove

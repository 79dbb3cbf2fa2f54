/*
 * Builds one console channel strip out of plates, keys, knob, selector, meter and fader, and ties
 * them to the model and the mixer engine. Every user change goes through edit, which hands a
 * MixerChannel mutation to the model. Pan and fader drags also go through preview, which applies
 * the same mutation to the engine only while it is ready. Model and engine signals all call
 * refresh. refresh derives a StripView from ChannelStripRules, stops when it equals the last one
 * shown, and otherwise pushes each field into its widget.
 */
#include "ui/mixer/mixer_channel_strip.h"

#include "model/group_colors.h"
#include "model/tapegrove_model.h"
#include "playback/mixer_engine.h"
#include "ui/mixer/console_palette.h"
#include "ui/mixer/console_plate.h"
#include "ui/mixer/hardware_key.h"
#include "ui/mixer/mixer_fader.h"
#include "ui/mixer/mixer_hardware.h"
#include "ui/mixer/mixer_meter.h"
#include "ui/mixer/vtrack_selector.h"
#include "ui/plain_text.h"
#include "ui/ui_text.h"

#include <QHBoxLayout>
#include <QPainter>
#include <QVBoxLayout>

namespace tapegrove {

namespace {

// The strip's right-edge hairline, laid over everything else.
class Hairline : public QWidget {
public:
    using QWidget::QWidget;

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter painter(this);
        // The line's left edge sits half a point inside the right border, so the whole line stays
        // within the widget.
        painter.fillRect(QRectF(width() - 0.5, 0, 0.5, height()), QColor::fromRgbF(1, 1, 1, 0.17f));
    }
};

// A fixed-height block. With a background it fills itself from its palette's Window colour;
// without one the strip shows through.
QWidget* section(QWidget* parent, int height, std::optional<QColor> background)
{
    auto* box = new QWidget(parent);
    box->setFixedHeight(height);
    if (background) {
        box->setAutoFillBackground(true);
        QPalette glass = box->palette();
        glass.setColor(QPalette::Window, *background);
        box->setPalette(glass);
    }
    return box;
}

// A light caption band, 12 high, printed in the face colour; used above the pan knob and above the
// selector.
ConsolePlate* band(QWidget* parent)
{
    auto* plate = new ConsolePlate(consoleFont(8, QFont::Medium, false), consoleFace(), 12, parent);
    plate->setBackground(consoleBand());
    return plate;
}

} // namespace

MixerChannelStrip::MixerChannelStrip(TapegroveModel& model, int index, QWidget* parent)
    : QWidget(parent), m_model(model), m_engine(model.mixer()), m_index(index)
{
    // Channels count from 1 on screen and in accessibility names; m_index stays 0-based for the
    // model and the engine.
    const int n = index + 1;
    // White text for children that draw with the palette's text roles rather than their own ink.
    QPalette white = palette();
    white.setColor(QPalette::WindowText, Qt::white);
    white.setColor(QPalette::ButtonText, Qt::white);
    setPalette(white);
    setAccessibleName(ChannelStripRules::channelLabel(n));
    setObjectName(ChannelStripRules::channelIdentifier(n));

    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);

    // The meter window.
    QWidget* window = section(this, kMeterWindowHeight, meterGlass());
    m_meterWindow = window;
    auto* windowColumn = new QVBoxLayout(window);
    windowColumn->setContentsMargins(0, 7, 0, 7);
    windowColumn->setSpacing(4);
    // Height 0, so the number plate takes its font's height inside the meter window.
    m_meterNumber = new ConsolePlate(consoleFont(9, QFont::Bold, true), meterInk(), 0, window);
    windowColumn->addWidget(m_meterNumber);
    m_meter = new MixerMeter(m_engine.reading(index), window);
    auto* meterRow = new QHBoxLayout;
    meterRow->setContentsMargins(10, 0, 10, 0);
    meterRow->addWidget(m_meter);
    windowColumn->addLayout(meterRow, 1);
    auto* legend = new ConsolePlate(consoleFont(8, QFont::Normal, true), meterInk(), 0, window);
    legend->setText(QString::fromUtf8("\u221260 \u00B7 0"));
    windowColumn->addWidget(legend);
    column->addWidget(window);

    // The control column.
    QWidget* controls = section(this, kControlColumnHeight, std::nullopt);
    auto* rows = new QVBoxLayout(controls);
    rows->setContentsMargins(0, 0, 0, 0);
    rows->setSpacing(0);
    // Together with the closing stretch, this centres the fixed-height rows vertically in the
    // column.
    rows->addStretch(1);
    m_panBand = band(controls);
    rows->addWidget(m_panBand);
    m_pan = new VSHardwareControl(controls);
    m_pan->setKind(MixerHardwareKind::Pan);
    m_pan->setFixedHeight(65);
    m_pan->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Fixed);
    m_pan->setToolTip(uiText("Arraste o pan. Duplo clique centraliza."));
    rows->addWidget(m_pan);
    m_trackBand = band(controls);
    rows->addWidget(m_trackBand);
    m_selector = new VTrackSelector(controls);
    m_selector->setAccessibleName(ChannelStripRules::selectorLabel(n));
    auto* selectorRow = new QHBoxLayout;
    selectorRow->setContentsMargins(7, 3, 7, 3);
    selectorRow->addWidget(m_selector);
    rows->addLayout(selectorRow);
    auto* keys = new QWidget(controls);
    keys->setFixedHeight(28);
    auto* keyRow = new QHBoxLayout(keys);
    keyRow->setContentsMargins(ChannelStripRules::kKeyRowInset, 0, ChannelStripRules::kKeyRowInset, 0);
    keyRow->setSpacing(ChannelStripRules::kKeySpacing);
    m_mute = new HardwareKey(QStringLiteral("MUTE"), consoleRed(), keys);
    m_mute->setAccessibleName(ChannelStripRules::muteLabel(n));
    m_solo = new HardwareKey(QStringLiteral("SOLO"), consoleYellow(), keys);
    m_solo->setAccessibleName(ChannelStripRules::soloLabel(n));
    keyRow->addWidget(m_mute);
    keyRow->addWidget(m_solo);
    rows->addWidget(keys);
    m_namePlate = new ConsolePlate(consoleFont(8, QFont::Medium, false), Qt::white, 16, controls);
    m_namePlate->setBackground(QColor::fromRgbF(0, 0, 0, 0.23f));
    rows->addWidget(m_namePlate);
    m_numberPlate = new ConsolePlate(consoleFont(17, QFont::Medium, true), consoleFace(), 26, controls);
    m_numberPlate->setBackground(consoleBand());
    rows->addWidget(m_numberPlate);
    rows->addStretch(1);
    column->addWidget(controls);

    // The fader takes the rest of the height.
    m_fader = new MixerFader(ChannelStripRules::faderTitle(n), false, this);
    // Ignored both ways, so the fader takes exactly what the stretch factor 1 on its box gives it.
    m_fader->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Ignored);
    auto* faderBox = new QVBoxLayout;
    m_fader->setSideRoom(MixerTabRules::kFaderSideRoom);
    faderBox->setContentsMargins(0, static_cast<int>(MixerTabRules::kFaderGap), 0, 0);
    faderBox->addWidget(m_fader);
    column->addLayout(faderBox, 1);

    // Kept out of every layout: resizeEvent lays it over the whole strip. It passes mouse events
    // through to the controls beneath.
    m_hairline = new Hairline(this);
    m_hairline->setAttribute(Qt::WA_TransparentForMouseEvents);

    // The two continuous controls: heard at once on a ready mixer while
    // dragged, stored once at the end.
    MixerHardwareControl knob;
    knob.title = ChannelStripRules::panTitle(n);
    knob.preview = [this](double position) {
        const float pan = ChannelStripRules::pan(position);
        preview([pan](MixerChannel& channel) { channel.pan = pan; });
    };
    knob.commit = [this](double position) {
        const float pan = ChannelStripRules::pan(position);
        edit([pan](MixerChannel& channel) { channel.pan = pan; });
    };
    knob.value = m_pan->position();
    knob.applyTo(*m_pan);
    m_fader->previewLevel = [this](std::optional<float> decibels) {
        preview([decibels](MixerChannel& channel) { channel.decibels = decibels; });
    };
    m_fader->writeLevel = [this](std::optional<float> decibels) {
        edit([decibels](MixerChannel& channel) { channel.decibels = decibels; });
    };
    // A V-Track choice is stored at once; it has no preview step.
    m_selector->chosen = [this](int vtrack) { edit([vtrack](MixerChannel& channel) { channel.vtrack = vtrack; }); };
    // The keys toggle the stored flag, not their own state. Their lamp lights only when refresh
    // reads the changed model back.
    connect(m_mute, &QAbstractButton::clicked, this,
            [this] { edit([](MixerChannel& channel) { channel.mute = !channel.mute; }); });
    connect(m_solo, &QAbstractButton::clicked, this,
            [this] { edit([](MixerChannel& channel) { channel.solo = !channel.solo; }); });

    // Every model and engine signal that can change what the strip shows leads to the same full
    // refresh. The view comparison in refresh keeps repeated calls cheap.
    const auto follow = [this] { refresh(); };
    for (auto signal :
         {&TapegroveModel::mixerStatesChanged, &TapegroveModel::choicesChanged, &TapegroveModel::selectedProjectChanged,
          &TapegroveModel::groupsChanged, &TapegroveModel::busyChanged, &TapegroveModel::activeSceneChanged,
          &TapegroveModel::scenesChanged, &TapegroveModel::linkedPairsChanged})
        connect(&model, signal, this, follow);
    for (auto signal : {&MixerEngine::stateChanged, &MixerEngine::readyChanged, &MixerEngine::preparingChanged,
                        &MixerEngine::projectIDChanged})
        connect(&m_engine, signal, this, follow);
    refresh();
}

void MixerChannelStrip::setMeterWindowHeight(int height)
{
    // The height is re-fixed only when it actually differs, so repeated calls with the same value
    // leave the layout alone.
    if (m_meterWindow->minimumHeight() != height || m_meterWindow->maximumHeight() != height)
        m_meterWindow->setFixedHeight(height);
}

void MixerChannelStrip::edit(const std::function<void(MixerChannel&)>& change)
{
    m_model.editMixerChannel(m_index, change);
}

void MixerChannelStrip::preview(const std::function<void(MixerChannel&)>& change)
{
    // While the engine is not ready, drags are silent; only the release reaches the model, through
    // edit.
    if (m_engine.ready())
        m_engine.channel(m_index, change);
}

void MixerChannelStrip::refresh()
{
    const MixerState state = m_model.currentMixerState();
    // If the state has no entry at this index, a default channel is shown instead of reading out
    // of range.
    const MixerChannel channel = static_cast<std::size_t>(m_index) < state.channels.size()
                                     ? state.channels[static_cast<std::size_t>(m_index)]
                                     : MixerChannel();
    // With no chosen project the rules get null, which leaves the strip disabled.
    const ProjectChoice* choice = m_model.choice();
    ChannelStripRules::StripView view = ChannelStripRules::strip(
        channel, m_index, choice ? &choice->project : nullptr, [this](const QString& id) { return m_model.group(id); },
        m_model.busy());
    // m_shown lets the first refresh through even when the view equals the default-built m_view.
    if (m_shown && view == m_view)
        return;
    m_shown = true;
    m_view = std::move(view);

    m_meterNumber->setText(m_view.meterNumber);
    m_panBand->setText(m_view.panCaption);
    m_trackBand->setText(m_view.trackCaption);
    m_selector->setLabel(m_view.selectorLabel);
    m_selector->setItems(m_view.items);
    m_selector->setEnabled(m_view.selectorEnabled);
    m_mute->setActive(m_view.mute);
    m_solo->setActive(m_view.solo);
    m_namePlate->setText(m_view.title);
    m_namePlate->setToolTip(plainToolTip(m_view.title));
    m_numberPlate->setText(m_view.plateNumber);
    // The group's colour when the V-Track has a group, else the palette's placeholder grey as an
    // unlit bar.
    m_numberPlate->setBar(m_view.colorIndex ? QColor::fromRgb(groupColor(*m_view.colorIndex).rgb)
                                            : palette().color(QPalette::PlaceholderText));
    // While the user drags the knob, model updates leave its position alone. The fader gets its
    // value through follow, which the ready-mixer test shows keeps a dragged cap in place.
    if (!m_pan->tracking())
        m_pan->setPosition(m_view.panPosition);
    m_fader->follow(m_view.decibels);
    // Disabling the strip disables every child control, so busy or trackless channels take no
    // input.
    setEnabled(m_view.enabled);
}

void MixerChannelStrip::resizeEvent(QResizeEvent* event)
{
    // The hairline covers the whole strip and is raised on each resize, so it stays above the
    // children.
    m_hairline->setGeometry(rect());
    m_hairline->raise();
    QWidget::resizeEvent(event);
}

} // namespace tapegrove

/*
 * Builds the mixer tab's transport row and keeps it in step with the model and the mixer engine.
 * The constructor lays out the buttons, clock, length caption and zoom slider, wires each button
 * to one model call, and connects the engine's and model's change signals to refresh(). refresh()
 * gets a view from MixerTransportRules::transport and touches only the widgets whose icon or text
 * changed. The zoom slider works in whole steps that MixerTransportRules converts, and setZoom
 * moves it without reporting the move back.
 */
#include "ui/mixer/mixer_transport_bar.h"

#include "model/tapegrove_model.h"
#include "playback/mixer_engine.h"
#include "ui/mixer/console_plate.h"
#include "ui/plain_text.h"
#include "ui/shell_colors.h"
#include "ui/symbol_icons.h"
#include "ui/ui_text.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPainterPath>
#include <QSlider>
#include <QToolButton>

namespace tapegrove {

namespace {

// The mix position on the recorder's LCD glass.
class LcdClock : public PlainLabel {
public:
    explicit LcdClock(QWidget* parent) : PlainLabel(parent)
    {
        setFont(consoleFont(15, QFont::DemiBold, true));
        setContentsMargins(10, 4, 10, 4);
        QPalette ink = palette();
        ink.setColor(QPalette::WindowText, lcdInk());
        setPalette(ink);
        setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    }

protected:
    // The painter lives in its own scope so it closes before QLabel paints the text, since a
    // widget can have only one active painter at a time. The glass is filled first, so the text
    // lands on top of it.
    void paintEvent(QPaintEvent* event) override
    {
        {
            QPainter painter(this);
            painter.setRenderHint(QPainter::Antialiasing);
            QPainterPath glass;
            glass.addRoundedRect(QRectF(rect()), 4, 4);
            painter.fillPath(glass, lcdGlass(0, height()));
        }
        QLabel::paintEvent(event);
    }
};

} // namespace

MixerTransportBar::MixerTransportBar(TapegroveModel& model, QWidget* parent)
    : QWidget(parent)
    , m_model(model)
    , m_engine(model.mixer())
    , m_rewind(symbolButton(QStringLiteral("backward.end.fill"), this))
    , m_play(symbolButton(QStringLiteral("play.fill"), this))
    , m_stop(symbolButton(QStringLiteral("stop.fill"), this))
    , m_clock(new LcdClock(this))
    , m_length(new PlainLabel(this))
    , m_zoom(new QSlider(Qt::Horizontal, this))
{
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(10);
    m_rewind->setToolTip(uiText("Voltar ao início do mix"));
    m_rewind->setAccessibleName(uiText("Voltar ao início do mix"));
    m_play->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
    m_stop->setToolTip(uiText("Parar"));
    m_stop->setAccessibleName(uiText("Parar"));
    QFont caption = font();
    // QFont::pixelSize() returns -1 for a font sized in points, so the max turns that into 11
    // pixels while keeping any larger pixel size.
    caption = consoleFont(std::max(caption.pixelSize(), 11), QFont::Normal, true);
    m_length->setFont(caption);
    m_length->setForegroundRole(QPalette::PlaceholderText);
    auto* magnifier = new PlainLabel(this);
    magnifier->setPixmap(symbolIcon(QStringLiteral("minus.magnifyingglass")).pixmap(14, 14));
    // 0 to 500 steps covers zoom 0 to 5, so each step is 0.01.
    m_zoom->setRange(0, MixerTransportRules::kZoomSteps);
    m_zoom->setFixedWidth(85);
    m_zoom->setAccessibleName(uiText("Zoom da timeline do mixer"));
    for (QWidget* item : {static_cast<QWidget*>(m_rewind), static_cast<QWidget*>(m_play), static_cast<QWidget*>(m_stop),
                          static_cast<QWidget*>(m_clock), static_cast<QWidget*>(m_length)})
        row->addWidget(item, 0, Qt::AlignVCenter);
    row->addStretch(1);
    row->addWidget(magnifier, 0, Qt::AlignVCenter);
    row->addWidget(m_zoom, 0, Qt::AlignVCenter);

    connect(m_rewind, &QToolButton::clicked, this, [this] { m_model.mixerSeek(0); });
    connect(m_play, &QToolButton::clicked, this, [this] { m_model.playSelection(); });
    connect(m_stop, &QToolButton::clicked, this, [this] { m_model.stopTransport(); });
    // User moves reach the tab only as zoom values; setZoom blocks this signal.
    connect(m_zoom, &QSlider::valueChanged, this,
            [this](int step) { emit zoomMoved(MixerTransportRules::zoomOfStep(step)); });

    const auto follow = [this] { refresh(); };
    // Any change that can alter the play button, the clock or the length runs a full refresh.
    for (auto signal : {&MixerEngine::playingChanged, &MixerEngine::readyChanged, &MixerEngine::positionChanged})
        connect(&m_engine, signal, this, follow);
    for (auto signal : {&TapegroveModel::mixerCueChanged, &TapegroveModel::busyChanged, &TapegroveModel::choicesChanged,
                        &TapegroveModel::selectedProjectChanged})
        connect(&model, signal, this, follow);
    m_play->setText(QStringLiteral(" ")); // the first refresh always differs
    refresh();
}

void MixerTransportBar::setTotal(double seconds)
{
    // An unchanged length skips the refresh; the comparison is exact.
    if (seconds == m_total)
        return;
    m_total = seconds;
    refresh();
}

void MixerTransportBar::setZoom(double zoom)
{
    // Blocking the signal keeps a zoom set by the tab from coming back to it as a move.
    const QSignalBlocker quiet(m_zoom);
    m_zoom->setValue(MixerTransportRules::zoomStep(zoom));
}

double MixerTransportBar::zoom() const
{
    // Read back from the slider, so a zoom set with setZoom returns rounded to a step: 2.004 gives
    // step 200, which reads back as 2.0.
    return MixerTransportRules::zoomOfStep(m_zoom->value());
}

void MixerTransportBar::refresh()
{
    // With no selected song, no project is passed, which leaves play disabled.
    const ProjectChoice* choice = m_model.choice();
    const MixerTransportRules::TransportView view =
        MixerTransportRules::transport(m_engine.playing(), m_engine.ready(), m_engine.position(), m_model.mixerCue(),
                                       m_model.busy(), choice ? &choice->project : nullptr, m_total);
    // The icon is rebuilt only when the symbol changes or the button has no icon yet.
    if (view.playSymbol != m_view.playSymbol || m_play->icon().isNull())
        m_play->setIcon(symbolIcon(view.playSymbol));
    // Each text is set only when it differs, so a refresh with nothing new leaves the widgets
    // untouched.
    if (view.playTitle != m_play->text())
        m_play->setText(view.playTitle);
    m_play->setEnabled(view.playEnabled);
    if (view.clock != m_clock->text())
        m_clock->setText(view.clock);
    if (view.length != m_length->text())
        m_length->setText(view.length);
    // Kept so the next refresh can compare symbols.
    m_view = view;
}

} // namespace tapegrove

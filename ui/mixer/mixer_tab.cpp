/*
 * Builds the mixer tab's column from top to bottom: the scene bar, the timeline (transport, ruler
 * with playhead, scroll slider), the console and the preparation bar, each separated by a rule.
 * Every model or engine change signal runs refresh(). refresh() resets zoom and scroll when the
 * song changes, then refaces the scene buttons, recomputes the timeline window and updates the
 * preparation bar, each through MixerTabRules. Zoom and scroll live here; their setters clamp them
 * and skip unchanged values. A non-spontaneous show saves and hides the inspector and activates
 * the mixer transport; the matching hide restores the saved visibility.
 */
#include "ui/mixer/mixer_tab.h"

#include "model/tapegrove_model.h"
#include "playback/mixer_engine.h"
#include "playback/preview_player.h"
#include "ui/mixer/mixer_console.h"
#include "ui/mixer/mixer_transport_bar.h"
#include "ui/mixer/scene_button.h"
#include "ui/plain_text.h"
#include "ui/shell_colors.h"
#include "ui/symbol_icons.h"
#include "ui/text_styles.h"
#include "ui/timeline/playhead_overlay.h"
#include "ui/timeline/ruler_view.h"
#include "ui/ui_text.h"

#include <QEvent>
#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPainterPath>
#include <QPushButton>
#include <QScrollArea>
#include <QShowEvent>
#include <QSlider>
#include <QVBoxLayout>

#include <cmath>

namespace tapegrove {

namespace {

// The slider's integer range 0–1000 stands for scroll 0–1; step 250 is scroll 0.25.
constexpr int kScrollSteps = 1000;

QFrame* divider(QWidget* parent)
{
    auto* line = new QFrame(parent);
    line->setFrameShape(QFrame::HLine);
    line->setFrameShadow(QFrame::Sunken);
    return line;
}

// The ruler's faint rounded backdrop; the ruler and the playhead lie on it.
class RulerArea : public QWidget {
public:
    using QWidget::QWidget;
    // Run after each resize; the area has no layout, so MixerTab uses it to lay the ruler and
    // playhead across the new width.
    std::function<void()> resized;

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        QPainterPath backdrop;
        backdrop.addRoundedRect(QRectF(rect()), 4, 4);
        painter.fillPath(backdrop, QColor::fromRgbF(0, 0, 0, 0.05f));
    }
    void resizeEvent(QResizeEvent* event) override
    {
        QWidget::resizeEvent(event);
        // The check skips an empty std::function, which would throw if called.
        if (resized)
            resized();
    }
};

} // namespace

MixerTab::MixerTab(TapegroveModel& model, QWidget* parent) : QWidget(parent), m_model(&model)
{
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    column->addWidget(buildSceneBar());
    column->addWidget(divider(this));
    column->addWidget(buildTimeline());
    column->addWidget(divider(this));
    m_console = new MixerConsole(model, this);
    column->addWidget(m_console, 1);
    column->addWidget(divider(this));
    column->addWidget(buildPreparationBar());

    // One lambda serves every signal below, and each signal reruns the whole refresh.
    const auto follow = [this] { refresh(); };
    for (auto signal :
         {&TapegroveModel::choicesChanged, &TapegroveModel::selectedProjectChanged, &TapegroveModel::scenesChanged,
          &TapegroveModel::mixerStatesChanged, &TapegroveModel::busyChanged, &TapegroveModel::activeSceneChanged})
        connect(&model, signal, this, follow);
    MixerEngine* engine = &model.mixer();
    for (auto signal : {&MixerEngine::stateChanged, &MixerEngine::readyChanged, &MixerEngine::preparingChanged,
                        &MixerEngine::projectIDChanged})
        connect(engine, signal, this, follow);
    // This first call fills every section before any signal arrives; with a song selected it also
    // differs from the empty m_song, so zoom and scroll start at 0.
    refresh();
}

QWidget* MixerTab::buildSceneBar()
{
    m_sceneBar = new QWidget(this);
    auto* row = new QHBoxLayout(m_sceneBar);
    row->setContentsMargins(10, 10, 10, 10);
    row->setSpacing(10);
    auto* titles = new QVBoxLayout;
    titles->setSpacing(3);
    auto* heading = new PlainLabel(uiText("CENAS"), m_sceneBar);
    heading->setFont(TextStyles::scaled(font(), 0.85, true));
    auto* live = new PlainLabel(uiText("Troca ao vivo"), m_sceneBar);
    live->setFont(TextStyles::caption2(font()));
    QPalette accent = live->palette();
    accent.setColor(QPalette::WindowText, vsAccent());
    live->setPalette(accent);
    titles->addWidget(heading);
    titles->addWidget(live);
    row->addLayout(titles);

    auto* scroller = new QScrollArea(m_sceneBar);
    scroller->setFrameShape(QFrame::NoFrame);
    scroller->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    scroller->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    scroller->setWidgetResizable(true);
    scroller->viewport()->setAutoFillBackground(false);
    auto* buttons = new QWidget;
    m_sceneRow = new QHBoxLayout(buttons);
    m_sceneRow->setContentsMargins(0, 0, 0, 0);
    m_sceneRow->setSpacing(6);
    // The stretch comes first, but refreshScenes inserts each button at its own index, which
    // pushes the stretch after the buttons and keeps them left-aligned.
    m_sceneRow->addStretch(1);
    scroller->setWidget(buttons);
    // The scroll area fills what it holds; the bar shows through instead.
    buttons->setAutoFillBackground(false);
    // The height comes from a temporary default SceneButton's size hint plus 2; that button is
    // destroyed at the end of the statement.
    scroller->setFixedHeight(SceneButton().sizeHint().height() + 2);
    row->addWidget(scroller, 1);

    auto* info = new PlainLabel(m_sceneBar);
    info->setPixmap(symbolIcon(QStringLiteral("info.circle")).pixmap(14, 14));
    info->setToolTip(uiText("Cenas alteram as V-Tracks. Seus ajustes de volume, pan e mute são mantidos."));
    row->addWidget(info);
    return m_sceneBar;
}

QWidget* MixerTab::buildTimeline()
{
    auto* box = new QWidget(this);
    auto* column = new QVBoxLayout(box);
    column->setContentsMargins(12, 8, 12, 8);
    column->setSpacing(6);
    m_transport = new MixerTransportBar(*m_model, box);
    connect(m_transport, &MixerTransportBar::zoomMoved, this, &MixerTab::setZoom);
    column->addWidget(m_transport);

    auto* area = new RulerArea(box);
    area->setFixedHeight(30);
    m_rulerArea = area;
    TapegroveModel* model = m_model;
    // Clicks on the ruler seek the mixer through the model, in seconds.
    m_ruler = new RulerView(
        model->previewPlayer(), [model](double seconds) { model->mixerSeek(seconds); }, area);
    m_playhead = new PlayheadOverlay(model->previewPlayer(), area);
    // The ruler is 26 rows high inside the 30-row area, and the playhead's lane spans the area's
    // full width.
    area->resized = [this] {
        m_ruler->setGeometry(0, 0, m_rulerArea->width(), 26);
        m_playhead->setLane(0, m_rulerArea->width());
    };
    column->addWidget(area);

    m_scrollSlider = new QSlider(Qt::Horizontal, box);
    m_scrollSlider->setRange(0, kScrollSteps);
    m_scrollSlider->setAccessibleName(uiText("Posição da timeline do mixer"));
    // The slider stays hidden until refreshTimeline sees a zoom above 0.01.
    m_scrollSlider->setVisible(false);
    connect(m_scrollSlider, &QSlider::valueChanged, this,
            [this](int step) { setScroll(static_cast<double>(step) / kScrollSteps); });
    column->addWidget(m_scrollSlider);
    return box;
}

QWidget* MixerTab::buildPreparationBar()
{
    auto* box = new QWidget(this);
    auto* row = new QHBoxLayout(box);
    row->setContentsMargins(12, 8, 12, 8);
    row->setSpacing(10);
    auto* drive = new PlainLabel(box);
    drive->setPixmap(symbolIcon(QStringLiteral("internaldrive")).pixmap(16, 16));
    row->addWidget(drive);
    m_status = new PlainLabel(box);
    m_status->setFont(TextStyles::caption(font()));
    m_status->setForegroundRole(QPalette::PlaceholderText);
    row->addWidget(m_status);
    row->addStretch(1);
    m_stateButton = new QPushButton(box);
    row->addWidget(m_stateButton);
    m_clearButton = new QPushButton(uiText("Limpar cache"), box);
    row->addWidget(m_clearButton);
    // Acts on the state saved by the last refreshPreparation: Cancel stops preparing, Prepare
    // starts it, and any other state does nothing.
    connect(m_stateButton, &QPushButton::clicked, this, [this] {
        if (!m_model)
            return;
        if (m_preparation.button == MixerTabRules::StateButton::Cancel)
            m_model->mixer().cancelPreparation();
        else if (m_preparation.button == MixerTabRules::StateButton::Prepare)
            m_model->prepareMixer(false);
    });
    connect(m_clearButton, &QPushButton::clicked, this, [this] {
        if (m_model)
            m_model->clearMixerCache();
    });
    return box;
}

void MixerTab::setZoom(double zoom)
{
    // NaN becomes 0 and the value is clamped to [0, kMaxZoom]; an unchanged value returns early,
    // which also ends any zoomMoved echo from the transport.
    const double z = std::isnan(zoom) ? 0.0 : std::clamp(zoom, 0.0, MixerTabRules::kMaxZoom);
    if (z == m_zoom)
        return;
    m_zoom = z;
    m_transport->setZoom(z);
    refreshTimeline();
}

void MixerTab::setScroll(double scroll)
{
    const double s = std::isnan(scroll) ? 0.0 : std::clamp(scroll, 0.0, 1.0);
    if (s == m_scroll)
        return;
    m_scroll = s;
    {
        // Blocking the slider's signals stops setValue from calling setScroll back with the
        // rounded step, e.g. 0.3337 would otherwise return as 0.334.
        const QSignalBlocker quiet(m_scrollSlider);
        m_scrollSlider->setValue(static_cast<int>(std::lround(s * kScrollSteps)));
    }
    refreshTimeline();
}

void MixerTab::refresh()
{
    if (!m_model)
        return;
    const ProjectChoice* choice = m_model->choice();
    // No chosen song gives nullopt, so moving to or from no song also counts as a change.
    const std::optional<QString> song = choice ? std::optional<QString>(choice->id()) : std::nullopt;
    if (song != m_song) {
        // Another song starts with the whole of its timeline in view.
        m_song = song;
        setZoom(0);
        setScroll(0);
    }
    // While the model is busy the whole scene bar is disabled, so no scene can be switched.
    m_sceneBar->setEnabled(!m_model->busy());
    refreshScenes();
    refreshTimeline();
    refreshPreparation();
}

void MixerTab::refreshScenes()
{
    const SceneList& scenes = m_model->scenes();
    const std::optional<int> stateScene = m_model->currentMixerState().scene;
    // The buttons are kept and refaced; only a longer or shorter list adds or
    // removes some.
    while (m_sceneButtons.size() > scenes.size()) {
        // Only the last buttons are removed, so each remaining button's captured index still
        // matches its place.
        delete m_sceneButtons.back();
        m_sceneButtons.pop_back();
    }
    while (m_sceneButtons.size() < scenes.size()) {
        auto* button = new SceneButton(m_sceneRow->parentWidget());
        const std::size_t at = m_sceneButtons.size();
        // The button captures its index, not a scene, and looks the scene up in the current list
        // on each click; the bound check skips an index past the list's end.
        connect(button, &SceneButton::clicked, this, [this, at] {
            if (m_model && at < m_model->scenes().size())
                m_model->mixerScene(m_model->scenes()[at]);
        });
        m_sceneRow->insertWidget(static_cast<int>(at), button);
        m_sceneButtons.push_back(button);
    }
    // Every button is refaced on each refresh, so titles, stars and the selection follow the list
    // and the mixer state's scene.
    for (std::size_t i = 0; i < scenes.size(); ++i)
        m_sceneButtons[i]->setFace(MixerTabRules::sceneFace(scenes[i], stateScene));
}

void MixerTab::refreshTimeline()
{
    if (!m_model)
        return;
    const ProjectChoice* choice = m_model->choice();
    // Without a song the total is 1 and the rate 44100; a non-positive sample rate also falls back
    // to 44100. The transport gets seconds, e.g. 8,820,000 / 44100 = 200.
    const double total = choice ? TimelineMath::songLength(choice->project) : 1.0;
    m_rate = choice && choice->project.sampleRate > 0 ? choice->project.sampleRate : 44100.0;
    m_window = MixerTabRules::window(total, m_zoom, m_scroll);
    m_transport->setTotal(total / m_rate);
    m_ruler->setWindow(m_window, m_rate);
    m_playhead->setWindow(m_window, m_rate);
    m_scrollSlider->setVisible(MixerTabRules::showsScroll(m_zoom));
}

void MixerTab::refreshPreparation()
{
    const MixerEngine& engine = m_model->mixer();
    const ProjectChoice* choice = m_model->choice();
    const MixerTabRules::Preparation bar = MixerTabRules::preparation(
        engine.preparing(), engine.ready(), m_model->busy(), choice && choice->project.supported());
    m_preparation = bar;
    // Texts are set only when they differ, so an unchanged status does not reset the label.
    if (m_status->text() != bar.status)
        m_status->setText(bar.status);
    // The state button is hidden whenever the rules give no action.
    m_stateButton->setVisible(bar.button != MixerTabRules::StateButton::None);
    const QString title =
        bar.button == MixerTabRules::StateButton::Cancel ? uiText("Cancelar") : uiText("Preparar mixer");
    if (m_stateButton->text() != title)
        m_stateButton->setText(title);
    m_stateButton->setEnabled(bar.buttonEnabled);
    m_clearButton->setEnabled(bar.clearEnabled);
}

void MixerTab::showEvent(QShowEvent* event)
{
    QWidget::showEvent(event);
    // A window coming back from the taskbar is no new visit.
    if (event->spontaneous() || !m_model)
        return;
    // The inspector's visibility is read before it is turned off, so hideEvent can restore it as
    // it was.
    m_inspectorWasVisible = m_model->showInspector();
    m_model->setShowInspector(false);
    m_model->activateMixerTransport();
}

void MixerTab::hideEvent(QHideEvent* event)
{
    QWidget::hideEvent(event);
    // As in showEvent, a spontaneous hide such as minimizing leaves the inspector untouched.
    if (event->spontaneous() || !m_model)
        return;
    m_model->setShowInspector(m_inspectorWasVisible);
}

} // namespace tapegrove

/*
 * Builds the tracks tab out of a toolbar, a divider and a timeline area: a ruler row, a scroll
 * area holding the TrackList, a position slider row shown only while zoomed, and a playhead
 * overlay laid over them. Model signals, zoom and scroll changes, and resizes of the timeline or
 * of the scroll area's viewport all end in refresh(). refresh() works out the lane width and the
 * time window from the song length, zoom and scroll, places the ruler and slider by hand, and
 * hands the rebuilt rows and a LaneRowContext to the list. Scrolling the list only calls
 * revealRows, which tells the list which vertical band is in view.
 */
#include "ui/tracks/tracks_tab.h"

#include "model/tapegrove_model.h"
#include "playback/waveform_builder.h"
#include "ui/plain_text.h"
#include "ui/shell_colors.h"
#include "ui/timeline/playhead_overlay.h"
#include "ui/timeline/ruler_view.h"
#include "ui/tracks/track_list.h"
#include "ui/tracks/tracks_tab_rules.h"
#include "ui/tracks/tracks_toolbar.h"
#include "ui/ui_text.h"

#include <QEvent>
#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QScrollArea>
#include <QScrollBar>
#include <QSignalBlocker>
#include <QSlider>
#include <QVBoxLayout>

#include <cmath>

namespace tapegrove {

namespace {

// The slider's integer resolution: scroll = value / 10000, so a value of 2500 means a scroll of
// 0.25.
constexpr int kPositionSteps = 10000;
// Integer copies for pixel geometry: a 240 point header and 12 points of trailing room.
const int kHeader = static_cast<int>(TracksTabRules::kHeaderWidth);
const int kTrailing = static_cast<int>(TracksTabRules::kTrailingRoom);

QFrame* divider(QWidget* parent)
{
    auto* line = new QFrame(parent);
    line->setFrameShape(QFrame::HLine);
    line->setFrameShadow(QFrame::Sunken);
    return line;
}

// A vertical scroll bar no wider than a given room.
class NarrowScrollBar : public QScrollBar {
public:
    explicit NarrowScrollBar(int room) : QScrollBar(Qt::Vertical), m_room(room) {}

    // Only the width is capped, so with a room of 12 a wider default hint shrinks to 12 while its
    // height stays as is.
    QSize sizeHint() const override
    {
        QSize size = QScrollBar::sizeHint();
        size.setWidth(std::min(size.width(), m_room));
        return size;
    }

private:
    int m_room;
};

QFont caption(const QFont& base)
{
    QFont font = base;
    // Eighty percent of the base size, so a 10 point font gives an 8 point caption.
    font.setPointSizeF(base.pointSizeF() * 0.8);
    return font;
}

} // namespace

// Members are built in their declaration order, so every parent here exists before its child; the
// playhead starts null and is made last in the body.
TracksTab::TracksTab(TapegroveModel& model, QWidget* parent)
    : QWidget(parent)
    , m_model(model)
    , m_toolbar(new TracksToolbar(model, this))
    , m_timeline(new QWidget(this))
    , m_rulerRow(new QWidget(m_timeline))
    , m_sceneLabel(new PlainLabel(m_rulerRow))
    , m_ruler(new RulerView(model.previewPlayer(), {}, m_rulerRow))
    , m_scrollArea(new QScrollArea(m_timeline))
    , m_list(new TrackList(model, m_scrollArea))
    , m_positionRow(new QWidget(m_timeline))
    , m_positionLabel(new PlainLabel(uiText("Posição"), m_positionRow))
    , m_position(new QSlider(Qt::Horizontal, m_positionRow))
    , m_playhead(nullptr)
{
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    // A narrow tab cuts the toolbar off at the right rather than widening the window.
    m_toolbar->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Fixed);
    column->addWidget(m_toolbar);
    column->addWidget(divider(this));
    column->addWidget(m_timeline, 1);

    auto* area = new QVBoxLayout(m_timeline);
    area->setContentsMargins(0, 0, 0, 0);
    area->setSpacing(0);

    // The ruler row and the position row place their parts by hand: the lane
    // width follows the area, and fixed widths in a layout would keep the
    // window from getting narrower than the lanes.
    m_rulerRow->setFixedHeight(static_cast<int>(TracksTabRules::kRulerHeight));
    m_ruler->setLabelRoom(kTrailing);
    m_sceneLabel->setContentsMargins(10, 0, 0, 0);
    m_sceneLabel->setFont(caption(font()));
    QPalette accent = m_sceneLabel->palette();
    accent.setColor(QPalette::WindowText, vsAccent());
    m_sceneLabel->setPalette(accent);
    area->addWidget(m_rulerRow);
    area->addWidget(divider(m_timeline));

    m_scrollArea->setFrameShape(QFrame::NoFrame);
    // No horizontal bar: refresh() sizes the lanes to the viewport, and anything wider than the
    // viewport is clipped.
    m_scrollArea->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_scrollArea->setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    // The scroll bar fits the room right of the lanes, so it never hides their ends.
    m_scrollArea->setVerticalScrollBar(new NarrowScrollBar(kTrailing));
    m_scrollArea->setWidget(m_list);
    // Not resizable, so the list keeps the width that refresh() passes to present().
    m_scrollArea->setWidgetResizable(false);
    m_scrollArea->setBackgroundRole(QPalette::Base);
    area->addWidget(m_scrollArea, 1);

    m_positionLabel->setContentsMargins(10, 0, 0, 0);
    m_positionLabel->setFont(caption(font()));
    m_positionLabel->setForegroundRole(QPalette::PlaceholderText);
    m_position->setRange(0, kPositionSteps);
    m_position->setFocusPolicy(Qt::NoFocus);
    // Six points taller than the slider, leaving the 3 points above and below that refresh() uses
    // when it places the label and slider.
    m_positionRow->setFixedHeight(m_position->sizeHint().height() + 6);
    m_positionRow->setAutoFillBackground(true);
    m_positionRow->setBackgroundRole(QPalette::Window);
    m_positionRow->hide();
    area->addWidget(m_positionRow);

    // Made last so that it lies over the ruler, the rows and the
    // slider.
    m_playhead = new PlayheadOverlay(model.previewPlayer(), m_timeline);
    // Only resize events are acted on; they trigger refresh() so the lanes follow the new width.
    m_timeline->installEventFilter(this);
    // The rows fill the list's width, known only once the list is laid
    // out.
    m_scrollArea->viewport()->installEventFilter(this);

    // setZoomLevel writes the level back to the toolbar, and its equality check stops this from
    // looping.
    connect(m_toolbar, &TracksToolbar::zoomLevelChanged, this, &TracksTab::setZoomLevel);
    connect(m_position, &QSlider::valueChanged, this,
            [this](int value) { setScroll(static_cast<double>(value) / kPositionSteps); });
    const auto refresh = [this] { this->refresh(); };
    // Each of these model signals rebuilds the rows and the window in full.
    for (const auto signal :
         {&TapegroveModel::choicesChanged, &TapegroveModel::selectedProjectChanged, &TapegroveModel::groupsChanged,
          &TapegroveModel::expandedChanged, &TapegroveModel::hideTinyChanged, &TapegroveModel::selectedTracksChanged,
          &TapegroveModel::inspectedChanged, &TapegroveModel::damageChanged, &TapegroveModel::linkedPairsChanged,
          &TapegroveModel::busyChanged, &TapegroveModel::scenesChanged, &TapegroveModel::activeSceneChanged})
        connect(&model, signal, this, refresh);
    // New waves go straight to the list, with no rebuild of rows or window.
    connect(&model, &TapegroveModel::wavesChanged, m_list, &TrackList::refreshWaves);
    // Scrolling rebuilds nothing; it only tells the list which band to make rows for.
    connect(m_scrollArea->verticalScrollBar(), &QScrollBar::valueChanged, this, &TracksTab::revealRows);
    // Leaving the tab forgets its zoom and scroll, as a tab made anew
    // would.
    connect(&model, &TapegroveModel::mainTabChanged, this, [this] {
        if (m_model.mainTab() != TapegroveModel::MainTab::Tracks) {
            setZoomLevel(0);
            setScroll(0);
        }
    });
    // Runs once so the tab shows the selected song before any signal arrives.
    this->refresh();
}

void TracksTab::setZoomLevel(double level)
{
    // Clamped to 0..5; an unchanged value returns early, which also ends the round trip through
    // the toolbar's zoomLevelChanged.
    level = std::clamp(level, 0.0, TracksTabRules::kMaximumZoom);
    if (level == m_zoomLevel)
        return;
    m_zoomLevel = level;
    m_toolbar->setZoomLevel(level);
    refresh();
}

void TracksTab::setScroll(double fraction)
{
    // Clamped to 0..1 and skipped when unchanged; the scroll is kept even at zoom 0, where it
    // moves nothing.
    fraction = std::clamp(fraction, 0.0, 1.0);
    if (fraction == m_scroll)
        return;
    m_scroll = fraction;
    // Blocks valueChanged so that moving the slider to match does not call setScroll again; 0.3
    // becomes 3000 steps.
    const QSignalBlocker quiet(m_position);
    m_position->setValue(static_cast<int>(std::lround(fraction * kPositionSteps)));
    refresh();
}

bool TracksTab::eventFilter(QObject* watched, QEvent* event)
{
    if ((watched == m_timeline || watched == m_scrollArea->viewport()) && event->type() == QEvent::Resize)
        refresh();
    // The event is passed on, never consumed.
    return QWidget::eventFilter(watched, event);
}

void TracksTab::revealRows()
{
    // Passes the list's scroll offset and the visible height, so only rows near that band need to
    // exist.
    m_list->reveal(m_scrollArea->verticalScrollBar()->value(), m_scrollArea->viewport()->height());
}

void TracksTab::refresh()
{
    // With no selected song, choice is null: no rows are built, the rate falls back to 44100 and
    // the song length to 1.
    const ProjectChoice* choice = m_model.choice();
    const QString songID = choice ? choice->project.id : QString();
    if (songID != m_songID) {
        // Another song starts at the top of its list.
        m_songID = songID;
        // Also runs when the selection becomes empty, since the id changes to an empty string.
        m_scrollArea->verticalScrollBar()->setValue(0);
    }

    // Comes from the timeline's width, not the viewport's, so a scroll bar does not narrow the
    // lanes: 1000 gives 748.
    m_laneWidth = TracksTabRules::laneWidth(m_timeline->width());
    const double rate = choice ? static_cast<double>(choice->project.sampleRate) : 44100.0;
    m_window = TimelineMath::window(choice ? TimelineMath::songLength(choice->project) : 1.0, m_zoomLevel, m_scroll);
    const int lane = static_cast<int>(std::lround(m_laneWidth));
    // The scene caption fills the header column of the ruler row.
    m_sceneLabel->setGeometry(0, 0, kHeader, m_rulerRow->height());
    // The ruler's last labels may run into the room right of the lanes.
    m_ruler->setGeometry(kHeader, 0, lane + kTrailing, m_rulerRow->height());
    m_ruler->setWindow(m_window, rate);
    m_positionLabel->setGeometry(0, 3, kHeader, m_positionRow->height() - 6);
    // The slider spans exactly the lane, 3 points in from the row's top and bottom.
    m_position->setGeometry(kHeader, 3, lane, m_positionRow->height() - 6);
    m_positionRow->setVisible(TracksTabRules::showsPositionRow(m_zoomLevel));
    m_playhead->setWindow(m_window, rate);
    // The playhead gets the same window, and a lane starting at x = 240, so its line matches the
    // ruler and the lanes.
    m_playhead->setLane(TracksTabRules::kHeaderWidth, m_laneWidth);

    const std::optional<MixScene> scene = m_model.activeSceneValue();
    // Empty when no scene is active, which leaves the ruler row's header blank.
    m_sceneLabel->setText(TracksTabRules::sceneLabel(scene));

    std::vector<TracksRow> rows;
    LaneRowContext context;
    if (choice) {
        rows = TracksTabRules::rows(m_model.visibleGroups(), m_model.expanded(),
                                    [this](const TrackGroup& group) { return m_model.visibleTracks(group); });
        context.project = &choice->project;
        context.samplesPerBin = WaveformBuilder::samplesPerBin(choice->project);
    }
    context.window = m_window;
    context.laneWidth = m_laneWidth;
    // Absent without an active scene, so nothing is faint.
    context.sceneIDs = TracksTabRules::sceneTrackIDs(scene);
    // At least header plus lane, so a narrow tab still lays out the full lane: at 300 wide the
    // list is 240 + 100 = 340.
    const int width = std::max(m_scrollArea->viewport()->width(), kHeader + lane);
    m_list->present(std::move(rows), context, width);
    // Called after present() so that rows in the current band exist for the new layout.
    revealRows();
}

} // namespace tapegrove

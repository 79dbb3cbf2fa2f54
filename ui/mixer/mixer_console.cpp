/*
 * Lays out sixteen channel strips in a horizontally scrolling row beside a fixed-width master
 * strip, all inside an outer area that scrolls down. On each resize, MixerTabRules::console turns
 * the size into a geometry that decides both scroll bars, the strip width and the meter-window
 * height. layOut applies that geometry to the strips, sizes the body, then calls fitRow to size
 * the row. An event filter on the row's viewport reruns fitRow when a bar across changes that
 * viewport's height. The widget paints its own gradient face, and each scroll layer is made
 * see-through so that face shows behind the strips.
 */
#include "ui/mixer/mixer_console.h"

#include "ui/mixer/console_palette.h"
#include "ui/mixer/mixer_channel_strip.h"
#include "ui/mixer/mixer_master_strip.h"
#include "ui/mixer/mixer_tab_rules.h"

#include <QEvent>
#include <QHBoxLayout>
#include <QLinearGradient>
#include <QPainter>
#include <QScrollArea>
#include <QScrollBar>

#include <cmath>

namespace tapegrove {

namespace {

// A scroll area that lets the console's face show through.
void seeThrough(QScrollArea& area, QWidget& content)
{
    area.setFrameShape(QFrame::NoFrame);
    // Sizes are set by hand in layOut and fitRow, so the area must not stretch its widget to the
    // viewport.
    area.setWidgetResizable(false);
    area.setWidget(&content);
    area.setAutoFillBackground(false);
    area.viewport()->setAutoFillBackground(false);
    content.setAutoFillBackground(false);
}

} // namespace

MixerConsole::MixerConsole(TapegroveModel& model, QWidget* parent)
    : QWidget(parent)
    , m_room(new QScrollArea(this))
    , m_body(new QWidget)
    , m_scroller(new QScrollArea(m_body))
    , m_row(new QWidget)
    , m_master(new MixerMasterStrip(model, m_body))
{
    auto* room = new QHBoxLayout(this);
    room->setContentsMargins(0, 0, 0, 0);
    room->setSpacing(0);
    room->addWidget(m_room);
    m_room->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);

    auto* body = new QHBoxLayout(m_body);
    body->setContentsMargins(0, 0, 0, 0);
    body->setSpacing(0);
    m_scroller->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    auto* strips = new QHBoxLayout(m_row);
    strips->setContentsMargins(0, 0, 0, 0);
    strips->setSpacing(0);
    for (int index = 0; index < 16; ++index) {
        m_strips[static_cast<std::size_t>(index)] = new MixerChannelStrip(model, index, m_row);
        strips->addWidget(m_strips[static_cast<std::size_t>(index)]);
    }
    seeThrough(*m_scroller, *m_row);
    // Lets eventFilter rerun fitRow whenever this viewport resizes, for example when the
    // horizontal bar appears.
    m_scroller->viewport()->installEventFilter(this);
    body->addWidget(m_scroller, 1);
    m_master->setFixedWidth(static_cast<int>(MixerTabRules::kMasterWidth));
    body->addWidget(m_master);
    seeThrough(*m_room, *m_body);
}

void MixerConsole::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    QLinearGradient face(0, 0, 0, height());
    face.setColorAt(0, consoleFace());
    face.setColorAt(1, QColor::fromRgbF(0.23f, 0.27f, 0.30f));
    painter.fillRect(rect(), face);
}

void MixerConsole::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    layOut();
}

bool MixerConsole::eventFilter(QObject* watched, QEvent* event)
{
    // The strips fill the row's view, which a bar across makes shorter.
    if (watched == m_scroller->viewport() && event->type() == QEvent::Resize)
        fitRow();
    return QWidget::eventFilter(watched, event);
}

void MixerConsole::layOut()
{
    // The bar's hinted height is passed in so the rules can set aside the room a bar across would
    // take.
    const int bar = m_scroller->horizontalScrollBar()->sizeHint().height();
    m_geometry = MixerTabRules::console(width(), height(), bar);
    m_room->setVerticalScrollBarPolicy(m_geometry.scrollsDown ? Qt::ScrollBarAlwaysOn : Qt::ScrollBarAlwaysOff);
    m_scroller->setHorizontalScrollBarPolicy(m_geometry.scrollsAcross ? Qt::ScrollBarAlwaysOn : Qt::ScrollBarAlwaysOff);
    // Flooring keeps sixteen strips within the row fitRow sizes: a width of 52.7 gives 52-point
    // strips in an 832-point row.
    const int strip = static_cast<int>(std::floor(m_geometry.stripWidth));
    const int meterWindow = static_cast<int>(std::lround(m_geometry.meterWindow));
    for (MixerChannelStrip* channel : m_strips) {
        channel->setFixedWidth(strip);
        channel->setMeterWindowHeight(meterWindow);
    }
    m_master->setMeterWindowHeight(meterWindow);
    // The body is narrowed by the vertical bar's width when that bar shows, and is made taller by
    // the horizontal bar's height so the strips keep their full height above it.
    const int down = m_geometry.scrollsDown ? m_room->verticalScrollBar()->sizeHint().width() : 0;
    const QSize body(width() - down,
                     static_cast<int>(std::lround(m_geometry.stripHeight)) + (m_geometry.scrollsAcross ? bar : 0));
    if (m_body->size() != body)
        m_body->resize(body);
    fitRow();
}

void MixerConsole::fitRow()
{
    // The height follows the viewport, which already excludes any horizontal bar, rather than the
    // geometry.
    const QSize size(static_cast<int>(std::floor(m_geometry.stripWidth)) * 16, m_scroller->viewport()->height());
    if (m_row->size() != size)
        m_row->resize(size);
}

} // namespace tapegrove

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

MixerConsole::MixerConsole(TapegroveModel& model, QWidget* parent)
    : QWidget(parent)
    , m_scroller(new QScrollArea(this))
    , m_row(new QWidget)
    , m_master(new MixerMasterStrip(model, this))
{
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(0);
    m_scroller->setFrameShape(QFrame::NoFrame);
    m_scroller->setHorizontalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    m_scroller->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_scroller->setWidgetResizable(false);
    m_scroller->viewport()->setAutoFillBackground(false);
    auto* strips = new QHBoxLayout(m_row);
    strips->setContentsMargins(0, 0, 0, 0);
    strips->setSpacing(0);
    for (int index = 0; index < 16; ++index) {
        m_strips[static_cast<std::size_t>(index)] = new MixerChannelStrip(model, index, m_row);
        strips->addWidget(m_strips[static_cast<std::size_t>(index)]);
    }
    m_scroller->setWidget(m_row);
    // The console's face shows through the scroller and the row.
    m_scroller->setAutoFillBackground(false);
    m_row->setAutoFillBackground(false);
    m_scroller->viewport()->installEventFilter(this);
    row->addWidget(m_scroller, 1);
    m_master->setFixedWidth(static_cast<int>(MixerTabRules::kMasterWidth));
    row->addWidget(m_master);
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
    // The viewport's height shrinks while the scroll bar shows.
    if (watched == m_scroller->viewport() && event->type() == QEvent::Resize)
        layOut();
    return QWidget::eventFilter(watched, event);
}

void MixerConsole::layOut()
{
    const int strip = static_cast<int>(std::floor(MixerTabRules::stripWidth(width())));
    for (MixerChannelStrip* channel : m_strips)
        channel->setFixedWidth(strip);
    const QSize size(strip * 16, m_scroller->viewport()->height());
    if (m_row->size() != size)
        m_row->resize(size);
}

} // namespace tapegrove

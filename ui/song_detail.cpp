#include "ui/song_detail.h"

#include "ui/song_header.h"

#include <QFrame>
#include <QPainter>
#include <QStackedWidget>
#include <QVBoxLayout>

namespace tapegrove {

SongDetail::SongDetail(TapegroveModel& model, QWidget* parent)
    : QWidget(parent), m_model(model), m_header(new SongHeader(model, this)), m_pages(new QStackedWidget(this))
{
    // The column is painted in the base colour by hand: a background role
    // would pass down to every widget in it, which would then fill with the
    // base colour and write in the text colour instead of the colours they
    // set for their own window and window text.
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    auto* headerBox = new QVBoxLayout;
    headerBox->setContentsMargins(16, 10, 16, 8);
    headerBox->addWidget(m_header);
    column->addLayout(headerBox);
    auto* divider = new QFrame(this);
    divider->setFrameShape(QFrame::HLine);
    divider->setFrameShadow(QFrame::Sunken);
    column->addWidget(divider);
    column->addWidget(m_pages, 1);
    for (QWidget*& page : m_tabPages) {
        page = new QWidget(m_pages);
        m_pages->addWidget(page);
    }
    connect(&model, &TapegroveModel::mainTabChanged, this, &SongDetail::showTab);
    showTab();
}

void SongDetail::setTabPage(TapegroveModel::MainTab tab, QWidget* view)
{
    QWidget*& slot = m_tabPages[static_cast<std::size_t>(tab)];
    const int at = m_pages->indexOf(slot);
    m_pages->insertWidget(at, view);
    m_pages->removeWidget(slot);
    slot->deleteLater();
    slot = view;
    showTab();
}

void SongDetail::paintEvent(QPaintEvent*)
{
    QPainter(this).fillRect(rect(), palette().base());
}

void SongDetail::showTab()
{
    m_pages->setCurrentWidget(page(m_model.mainTab()));
}

} // namespace tapegrove

#include "ui/mixer/vtrack_selector.h"

#include "ui/mixer/console_palette.h"
#include "ui/mixer/console_plate.h"
#include "ui/plain_text.h"

#include <QMenu>
#include <QPainter>

namespace tapegrove {

VTrackSelector::VTrackSelector(QWidget* parent) : QToolButton(parent)
{
    setFont(consoleFont(9, QFont::Normal, true));
    setPopupMode(QToolButton::InstantPopup);
    setAutoRaise(true);
    setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Fixed);
    setFixedHeight(22);
    auto* menu = new QMenu(this);
    setMenu(menu);
    connect(menu, &QMenu::aboutToShow, this, &VTrackSelector::fillMenu);
}

void VTrackSelector::setLabel(const QString& label)
{
    if (label == m_label)
        return;
    m_label = label;
    update();
}

void VTrackSelector::setItems(std::vector<ChannelStripRules::VTrackItem> items)
{
    m_items = std::move(items);
}

void VTrackSelector::fillMenu()
{
    QMenu* list = menu();
    list->clear();
    for (const ChannelStripRules::VTrackItem& item : m_items) {
        QAction* action = list->addAction(plainButtonText(item.text));
        if (item.checked) {
            action->setCheckable(true);
            action->setChecked(true);
        }
        const int vtrack = item.vtrack;
        connect(action, &QAction::triggered, this, [this, vtrack] {
            if (chosen)
                chosen(vtrack);
        });
    }
}

QSize VTrackSelector::sizeHint() const
{
    return {40, 22};
}

QSize VTrackSelector::minimumSizeHint() const
{
    return {0, 22};
}

void VTrackSelector::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.fillRect(rect(), QColor::fromRgbF(0, 0, 0, 0.16f));
    QColor ink = consolePrint();
    if (!isEnabled())
        ink.setAlphaF(0.45f);
    painter.setPen(ink);
    painter.setFont(font());
    painter.drawText(rect(), Qt::AlignCenter, m_label);
    if (hasFocus())
        painter.fillRect(QRect(2, height() - 2, width() - 4, 1), QColor::fromRgbF(1, 1, 1, 0.6f));
}

} // namespace tapegrove

/*
 * A report section widget: a title in the headline font sits above a content layout, and the whole
 * box is painted as a rounded panel in a faint secondary colour. Callers add their own items to
 * content().
 */
#include "ui/report/report_section.h"

#include "ui/plain_text.h"
#include "ui/text_styles.h"

#include <QLabel>
#include <QPainter>
#include <QVBoxLayout>

namespace tapegrove {

ReportSection::ReportSection(const QString& title, QWidget* parent)
    : QWidget(parent), m_title(new PlainLabel(title, this)), m_content(new QVBoxLayout)
{
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(12, 12, 12, 12);
    column->setSpacing(6);
    m_title->setFont(TextStyles::headline(font()));
    column->addWidget(m_title);
    m_content->setContentsMargins(0, 0, 0, 0);
    m_content->setSpacing(6);
    column->addLayout(m_content);
    // Maximum vertically, so a section never grows taller than its items need.
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Maximum);
}

void ReportSection::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    painter.setBrush(TextStyles::secondary(palette(), 0.06));
    painter.drawRoundedRect(QRectF(rect()), 10, 10);
}

} // namespace tapegrove

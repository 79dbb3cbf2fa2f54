#include "ui/export/sheet_labels.h"

#include "ui/plain_text.h"

#include <QFont>
#include <QLabel>
#include <QWidget>

namespace tapegrove::SheetLabels {

void scaleFont(QWidget& widget, double scale, int weight)
{
    QFont font = widget.font();
    font.setPointSizeF(font.pointSizeF() * scale);
    if (weight >= 0)
        font.setWeight(static_cast<QFont::Weight>(weight));
    widget.setFont(font);
}

void makeSecondary(QLabel& label, double scale)
{
    label.setStyleSheet(QStringLiteral("color: palette(placeholder-text);"));
    scaleFont(label, scale);
}

QLabel* secondary(const QString& text, double scale, bool wrap, QWidget* parent)
{
    auto* label = new PlainLabel(text, parent);
    label->setWordWrap(wrap);
    makeSecondary(*label, scale);
    return label;
}

} // namespace tapegrove::SheetLabels

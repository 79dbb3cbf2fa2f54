#include "ui/inspector_title.h"

#include "ui/plain_text.h"
#include "ui/symbol_icons.h"
#include "ui/ui_text.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QToolButton>

namespace tapegrove {

InspectorTitle::InspectorTitle(const QString& kind, std::function<void()> onClose, QWidget* parent)
    : QWidget(parent), m_label(new PlainLabel(kind.toUpper(), this))
{
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(0, 0, 0, 0);
    QFont caption = m_label->font();
    caption.setPointSizeF(caption.pointSizeF() * 0.85);
    caption.setWeight(QFont::DemiBold);
    m_label->setFont(caption);
    m_label->setForegroundRole(QPalette::PlaceholderText);
    row->addWidget(m_label);
    row->addStretch(1);
    if (onClose) {
        m_close = new QToolButton(this);
        m_close->setAutoRaise(true);
        m_close->setIcon(symbolIcon(QStringLiteral("xmark.circle.fill")));
        m_close->setToolTip(uiText("Voltar aos dados da música"));
        connect(m_close, &QToolButton::clicked, this, [onClose = std::move(onClose)] { onClose(); });
        row->addWidget(m_close);
    }
}

} // namespace tapegrove

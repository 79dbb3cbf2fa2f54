#include "ui/rename_popover.h"

#include "ui/plain_text.h"
#include "ui/ui_text.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

namespace tapegrove {

RenamePopover::RenamePopover(QWidget* parent)
    : QDialog(parent, Qt::Popup)
    , m_title(new PlainLabel(this))
    , m_detail(new PlainLabel(this))
    , m_field(new QLineEdit(this))
    , m_restore(new QPushButton(uiText("Voltar ao original"), this))
    , m_ok(new QPushButton(uiText("OK"), this))
{
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(14, 14, 14, 14);
    column->setSpacing(8);
    QFont headline = m_title->font();
    headline.setWeight(QFont::DemiBold);
    m_title->setFont(headline);
    QFont caption = m_detail->font();
    caption.setPointSizeF(caption.pointSizeF() * 0.85);
    m_detail->setFont(caption);
    m_detail->setForegroundRole(QPalette::PlaceholderText);
    m_field->setFixedWidth(280);
    column->addWidget(m_title);
    column->addWidget(m_detail);
    column->addWidget(m_field);
    auto* buttons = new QHBoxLayout;
    buttons->addWidget(m_restore);
    buttons->addStretch(1);
    buttons->addWidget(m_ok);
    column->addLayout(buttons);

    // Return anywhere in the form is "OK"; the field passes it on.
    m_restore->setAutoDefault(false);
    m_ok->setAutoDefault(true);
    m_ok->setDefault(true);
    connect(m_ok, &QPushButton::clicked, this, [this] { finish(m_field->text()); });
    connect(m_restore, &QPushButton::clicked, this, [this] { finish(QString()); });
}

void RenamePopover::present(const Texts& texts, Done done, const QWidget* anchor)
{
    m_title->setText(texts.title);
    m_detail->setText(texts.detail);
    m_field->setPlaceholderText(texts.placeholder);
    m_field->setText(texts.initial);
    m_field->selectAll();
    m_done = std::move(done);
    adjustSize();
    if (anchor) {
        const QPoint below = anchor->mapToGlobal(QPoint(anchor->width() / 2, anchor->height()));
        move(below.x() - width() / 2, below.y() + 4);
    }
    show();
    m_field->setFocus();
}

void RenamePopover::finish(const QString& text)
{
    if (m_done) {
        // A copy: the host may present the form again from inside `done`.
        const Done done = m_done;
        done(text);
    }
}

void RenamePopover::hideEvent(QHideEvent* event)
{
    QDialog::hideEvent(event);
    m_done = nullptr;
    emit dismissed();
}

} // namespace tapegrove

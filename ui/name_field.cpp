#include "ui/name_field.h"

#include <QFocusEvent>

namespace tapegrove {

NameField::NameField(Commit commit, QWidget* parent) : QLineEdit(parent), m_commit(std::move(commit))
{
    QFont title = font();
    title.setPointSizeF(title.pointSizeF() * 1.25);
    setFont(title);
    setClearButtonEnabled(false);
    connect(this, &QLineEdit::textEdited, this, [this] {
        if (m_editingSubject.isEmpty())
            m_editingSubject = m_subject;
    });
    connect(this, &QLineEdit::returnPressed, this, [this] { commitText(); });
}

void NameField::present(const QString& subject, const QString& value, const QString& placeholder)
{
    setPlaceholderText(placeholder);
    if (subject == m_subject && value == m_value)
        return;
    m_subject = subject;
    m_value = value;
    m_editingSubject.clear();
    setText(value);
}

void NameField::focusOutEvent(QFocusEvent* event)
{
    QLineEdit::focusOutEvent(event);
    if (text() != m_value)
        commitText();
}

void NameField::commitText()
{
    const QString subject = m_editingSubject.isEmpty() ? m_subject : m_editingSubject;
    const QString typed = text();
    m_editingSubject.clear();
    if (!subject.isEmpty())
        m_commit(subject, typed);
    // Show what was stored: a blank name or the recorder's own name stores
    // nothing, and the field then shows the placeholder again.
    setText(m_value);
}

} // namespace tapegrove

#pragma once

#include <QLineEdit>

#include <functional>

namespace tapegrove {

// The name entry of the inspectors. It keeps the typed text apart from the
// stored name and commits on Return (always) and on losing the focus (when
// the text differs). A commit goes to the item the editing started on, so a
// name typed for one item never lands on another.
class NameField : public QLineEdit {
    Q_OBJECT

public:
    using Commit = std::function<void(const QString& subject, const QString& text)>;

    explicit NameField(Commit commit, QWidget* parent = nullptr);

    // The item shown and its stored name. Another item or another stored name
    // replaces the typed text; the same ones leave it alone.
    void present(const QString& subject, const QString& value, const QString& placeholder);
    const QString& subject() const { return m_subject; }
    const QString& value() const { return m_value; }

protected:
    void focusOutEvent(QFocusEvent* event) override;

private:
    void commitText();

    Commit m_commit;
    QString m_subject;
    QString m_value;
    QString m_editingSubject; // captured at the first keystroke after a reset
};

} // namespace tapegrove

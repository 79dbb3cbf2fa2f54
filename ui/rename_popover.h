#pragma once

#include <QDialog>

#include <functional>

class QLabel;
class QLineEdit;
class QPushButton;

namespace tapegrove {

// A small form in a popup for giving something a new name. It knows nothing
// of what is named: `done` gets the field's text, untrimmed, on "OK" or
// Return, and an empty text on "Voltar ao original". Escape or a click outside
// closes it without calling `done`; the host hears that as `dismissed`.
class RenamePopover : public QDialog {
    Q_OBJECT

public:
    using Done = std::function<void(const QString& text)>;

    struct Texts {
        QString title;
        QString detail;
        QString placeholder;
        QString initial;
    };

    explicit RenamePopover(QWidget* parent = nullptr);

    // Shows the form under `anchor`, the field reset to the initial text.
    void present(const Texts& texts, Done done, const QWidget* anchor);

    QLabel* titleLabel() const { return m_title; }
    QLabel* detailLabel() const { return m_detail; }
    QLineEdit* field() const { return m_field; }
    QPushButton* restoreButton() const { return m_restore; }
    QPushButton* okButton() const { return m_ok; }

signals:
    void dismissed();

protected:
    void hideEvent(QHideEvent* event) override;

private:
    void finish(const QString& text);

    QLabel* m_title;
    QLabel* m_detail;
    QLineEdit* m_field;
    QPushButton* m_restore;
    QPushButton* m_ok;
    Done m_done;
};

} // namespace tapegrove

#pragma once

#include <QLabel>
#include <QString>

namespace tapegrove {

// Names, paths and messages come from outside: a song called
// "<img src=/dev/zero>" must show those characters, never be read as markup
// (Qt loads the images of rich text) nor make a keyboard shortcut.

// A label that always shows its text as plain text. Every label of the window
// is one, so no outside text reaches a label that would read it as HTML.
class PlainLabel : public QLabel {
    Q_OBJECT

public:
    explicit PlainLabel(QWidget* parent = nullptr);
    explicit PlainLabel(const QString& text, QWidget* parent = nullptr);
};

// A tooltip that shows `text` as written. Qt reads a tooltip as rich text
// when it looks like markup; such a text is handed over escaped.
QString plainToolTip(const QString& text);

// `text` for a button, menu item or tab: each "&" doubled, so that it shows
// and makes no shortcut.
QString plainButtonText(const QString& text);

// `text` for a window's title: each "[*]" doubled, so that it shows as
// written and is not taken for the place of the modified mark.
QString plainWindowTitle(const QString& text);

} // namespace tapegrove

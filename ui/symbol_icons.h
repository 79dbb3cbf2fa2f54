#pragma once

#include <QColor>
#include <QIcon>
#include <QPixmap>
#include <QString>

class QToolButton;
class QWidget;

namespace tapegrove {

// The icon of a symbol name ("play.fill", "folder", ...): the desktop theme's
// icon of the same meaning when the theme has one, else our own drawing.
QIcon symbolIcon(const QString& symbol);

// `symbol` at `size` in one colour, as a template symbol is drawn: every
// painted pixel takes `colour` and what the symbol cuts out stays clear.
QPixmap tintedSymbol(const QString& symbol, QSize size, double devicePixelRatio, const QColor& colour);

// The application's own icon, drawn to any size.
QIcon applicationIcon();

// A flat tool button showing `symbol` at 16 points, as the transport bars
// draw their buttons.
QToolButton* symbolButton(const QString& symbol, QWidget* parent);

} // namespace tapegrove

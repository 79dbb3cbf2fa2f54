#pragma once

#include <QIcon>
#include <QString>

class QToolButton;
class QWidget;

namespace tapegrove {

// The icon of a symbol name ("play.fill", "folder", ...): the desktop theme's
// icon of the same meaning when the theme has one, else our own drawing.
QIcon symbolIcon(const QString& symbol);

// The application's own icon, drawn to any size.
QIcon applicationIcon();

// A flat tool button showing `symbol` at 16 points, as the transport bars
// draw their buttons.
QToolButton* symbolButton(const QString& symbol, QWidget* parent);

} // namespace tapegrove

#pragma once

#include <QIcon>
#include <QString>

namespace tapegrove {

// The icon of a symbol name ("play.fill", "folder", ...): the desktop theme's
// icon of the same meaning when the theme has one, else our own drawing.
QIcon symbolIcon(const QString& symbol);

} // namespace tapegrove

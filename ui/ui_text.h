#pragma once

#include <QCoreApplication>
#include <QString>

namespace tapegrove {

// The window's user-facing texts: each Portuguese text is its own translation key.
inline QString uiText(const char* utf8Key)
{
    return QCoreApplication::translate("Tapegrove", utf8Key);
}

} // namespace tapegrove

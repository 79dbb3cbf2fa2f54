#pragma once

#include <QCoreApplication>
#include <QString>

namespace tapegrove {

// The window's user-facing texts: each Portuguese text is its own translation key.
inline QString uiText(const char* utf8Key)
{
    return QCoreApplication::translate("Tapegrove", utf8Key);
}

// A text with printf-style placeholders ("%lld", "%02d"): looked up first, then filled.
template <typename... Args>
QString uiFormat(const char* utf8Key, Args... args)
{
    return QString::asprintf(uiText(utf8Key).toUtf8().constData(), args...);
}

} // namespace tapegrove

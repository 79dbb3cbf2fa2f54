#pragma once

#include <QString>
#include <QStringList>

#include <ostream>

// GoogleTest prints a failed comparison of Qt strings as their text instead
// of their UTF-16 code units. Found by argument-dependent lookup, so these sit
// in Qt's (the global) namespace.

inline void PrintTo(const QString& text, std::ostream* out)
{
    *out << '"' << text.toStdString() << '"';
}

inline void PrintTo(const QStringList& list, std::ostream* out)
{
    *out << '{';
    for (qsizetype i = 0; i < list.size(); ++i)
        *out << (i ? ", \"" : "\"") << list.at(i).toStdString() << '"';
    *out << '}';
}

#pragma once

#include <QRegularExpression>
#include <QString>

namespace tapegrove::RegexRewrite {

// A pattern compiled as the Live Set rewrites need it: the dot matches line ends
// unless `dotAll` is false. Invalid patterns stay invalid (isValid() is false).
QRegularExpression compile(const QString& pattern, bool dotAll = true);

// The replacement template expanded for one match: $N is capture group N (as
// many digits as still name a group), a backslash makes the next character
// literal, anything else is copied.
QString expand(const QString& replacement, const QRegularExpressionMatch& match);

// sub() and setAfter() on an already compiled pattern.
QString sub(const QString& text, const QRegularExpression& pattern, const QString& replacement, bool all = false);
QString setAfter(const QString& text, const QRegularExpression& pattern, const QString& value);

} // namespace tapegrove::RegexRewrite

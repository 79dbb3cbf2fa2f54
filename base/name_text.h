#pragma once

#include <QString>

namespace tapegrove::NameText {

// Letters, marks and digits of any script.
bool isAlphanumeric(char32_t scalar);
// The first `count` user-perceived characters of `text` (never a cut inside one).
QString firstCharacters(const QString& text, qsizetype count);
// The longest start of `text` whose UTF-8 form fits in `maxBytes`, cut on a
// character boundary; `text` itself when it fits already. When not even the
// first character fits whole, its base and the marks that fit after it: a
// cut is empty only when `maxBytes` cannot hold its first scalar.
QString fitUtf8(const QString& text, qsizetype maxBytes);
// The size of `text` in UTF-8, a lone surrogate counted as the U+FFFD it is
// written as.
qsizetype utf8Size(QStringView text);

} // namespace tapegrove::NameText

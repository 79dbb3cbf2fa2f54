#pragma once

#include <QString>

namespace tapegrove {

// The longest file or folder name most Linux file systems accept, in bytes.
inline constexpr qsizetype kMaxFileNameBytes = 255;

// `head` + `tail` as one path component of at most `limit` bytes of UTF-8.
// Unchanged when it fits; otherwise `head` is cut as NameText::fitUtf8 cuts
// (on a character boundary, and never to nothing) and `tail` (a number
// suffix, an extension) is kept whole.
QString fitFileName(const QString& head, const QString& tail = {}, qsizetype limit = kMaxFileNameBytes);

} // namespace tapegrove

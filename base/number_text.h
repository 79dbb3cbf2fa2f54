#pragma once

#include <QString>

#include <cstdint>

namespace tapegrove {

// Number-to-text conversions that never depend on the user's locale: under a
// QCoreApplication a plain printf would write "92,5" for a Brazilian user.

// printf's "%.Nf": correctly rounded, ties to even as in C.
QString fixedText(double value, int decimals);
// printf's "%g" (six significant digits, trailing zeros dropped).
QString shortText(double value);
// Plain decimal, as "%lld".
QString integerText(std::int64_t value);

} // namespace tapegrove

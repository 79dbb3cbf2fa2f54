#pragma once

#include <QString>

namespace tapegrove {

// The recorder's clock, "%02dh%02dm%02ds%02d": hours (unbounded), minutes,
// seconds and hundredths, all truncated. Negative and not-a-number times read
// as 0; infinite and huge ones are clamped to the largest time a double still
// counts in whole seconds.
QString vsClock(double seconds);

} // namespace tapegrove

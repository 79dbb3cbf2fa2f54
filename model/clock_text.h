#pragma once

#include <QString>

namespace tapegrove {

// "m:ss" of a finite, non-negative number of seconds, the fraction dropped;
// minutes are not folded into hours ("122:05").
QString clock(double seconds);

} // namespace tapegrove

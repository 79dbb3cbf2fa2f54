#pragma once

#include "base/number_text.h"
#include "ui/ui_text.h"

#include <cstdint>

namespace tapegrove {

// A console text with a number: looked up by its Portuguese key first, then
// the number put in for "%lld" in plain decimal.
inline QString consoleText(const char* utf8Key, std::int64_t number)
{
    return uiText(utf8Key).replace(QLatin1String("%lld"), integerText(number));
}

} // namespace tapegrove

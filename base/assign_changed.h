#pragma once

#include <utility>

namespace tapegrove {

// Stores `value` in `field` and reports whether it changed, so that a caller
// emits its change signal only on a real change.
template <typename T, typename U>
bool assignChanged(T& field, U&& value)
{
    if (field == value)
        return false;
    field = std::forward<U>(value);
    return true;
}

} // namespace tapegrove

#pragma once

#include "base/errors.h"

#include <functional>

namespace tapegrove {

// Throws CancellationError when the caller, through `cancelled`, asks to stop.
inline void stopIfAsked(const std::function<bool()>& cancelled)
{
    if (cancelled && cancelled())
        throw CancellationError();
}

} // namespace tapegrove

#pragma once

#include <QColor>

namespace tapegrove {

// The red of the playhead and of damaged stretches.
inline QColor timelineRed()
{
    return QColor::fromRgbF(1.0f, 0.23f, 0.19f);
}

} // namespace tapegrove

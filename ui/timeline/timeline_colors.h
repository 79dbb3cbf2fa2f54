#pragma once

#include <QColor>

namespace tapegrove {

// The red of the playhead and of damaged stretches.
inline QColor timelineRed()
{
    return QColor::fromRgbF(1.0f, 0.23f, 0.19f);
}

// `color` at `opacity`, whatever its own alpha.
inline QColor withOpacity(QColor color, double opacity)
{
    color.setAlphaF(static_cast<float>(opacity));
    return color;
}

} // namespace tapegrove

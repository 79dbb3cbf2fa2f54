#pragma once

#include <QColor>

namespace tapegrove {

// The colours of the mixer console, shared by its views and nothing else.

// The dark grey-blue face of the console and of its strips.
inline QColor consoleFace()
{
    return QColor::fromRgbF(0.29f, 0.33f, 0.36f);
}

// Printed legends on the face.
inline QColor consolePrint()
{
    return QColor::fromRgbF(0.82f, 0.82f, 0.82f);
}

// The light bands of the strips.
inline QColor consoleBand()
{
    return QColor::fromRgbF(0.70f, 0.72f, 0.72f);
}

// The pale green-grey glass behind the meters.
inline QColor meterGlass()
{
    return QColor::fromRgbF(0.76f, 0.82f, 0.64f);
}

// The blue ink of the meter bars, their scale lines and the unlit clip lamp.
inline QColor meterInk(float opacity = 1.0f)
{
    return QColor::fromRgbF(0.14f, 0.23f, 0.46f, opacity);
}

// The desktop's signal red and yellow as the console lights them (clip,
// MUTE, the master's cap; SOLO, the last-used scene's star).
inline QColor consoleRed()
{
    return QColor::fromRgbF(1.0f, 0.23f, 0.19f);
}

inline QColor consoleYellow()
{
    return QColor::fromRgbF(1.0f, 0.80f, 0.0f);
}

} // namespace tapegrove

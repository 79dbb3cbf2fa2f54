#pragma once

#include <QColor>
#include <QLinearGradient>

namespace tapegrove {

// The application's accent: the tint of the window's controls and of scene labels.
inline QColor vsAccent()
{
    return QColor::fromRgbF(0.20f, 0.64f, 0.54f);
}

// The warning and all-is-well tints of integrity marks.
inline QColor systemOrange()
{
    return QColor::fromRgbF(1.0f, 0.58f, 0.0f);
}
inline QColor systemGreen()
{
    return QColor::fromRgbF(0.16f, 0.65f, 0.27f);
}

// The text of the recorder-style LCDs.
inline QColor lcdInk()
{
    return QColor::fromRgbF(0.05f, 0.19f, 0.15f);
}

// The LCDs' glass: lighter at the top edge, darker at the bottom edge.
inline QLinearGradient lcdGlass(double top, double bottom)
{
    QLinearGradient gradient(0, top, 0, bottom);
    gradient.setColorAt(0, QColor::fromRgbF(0.62f, 0.88f, 0.77f));
    gradient.setColorAt(1, QColor::fromRgbF(0.45f, 0.78f, 0.66f));
    return gradient;
}

} // namespace tapegrove

#pragma once

#include <QColor>
#include <QFont>
#include <QFontDatabase>
#include <QPalette>

namespace tapegrove::TextStyles {

// The window's text styles, derived from the widget's own font.
inline QFont scaled(QFont font, double factor, bool bold = false)
{
    font.setPointSizeF(font.pointSizeF() * factor);
    if (bold)
        font.setBold(true);
    return font;
}
inline QFont headline(const QFont& base)
{
    return scaled(base, 1.0, true);
}
inline QFont title3(const QFont& base)
{
    return scaled(base, 1.25, true);
}
inline QFont callout(const QFont& base)
{
    return scaled(base, 0.95);
}
inline QFont caption(const QFont& base)
{
    return scaled(base, 0.85);
}
inline QFont caption2(const QFont& base)
{
    return scaled(base, 0.78);
}
// The system's fixed-pitch font at the size of `style`.
inline QFont monospaced(const QFont& style)
{
    QFont font = QFontDatabase::systemFont(QFontDatabase::FixedFont);
    font.setPointSizeF(style.pointSizeF());
    return font;
}

// The dimmed foreground of secondary texts, at `opacity` of its own strength.
inline QColor secondary(const QPalette& palette, double opacity = 1.0)
{
    QColor colour = palette.color(QPalette::PlaceholderText);
    colour.setAlphaF(static_cast<float>(colour.alphaF() * opacity));
    return colour;
}

} // namespace tapegrove::TextStyles

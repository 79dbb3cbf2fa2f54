#pragma once

#include <QColor>
#include <QPixmap>
#include <QPolygonF>
#include <QRect>
#include <QSize>

namespace tapegrove {

// The warning mark, a filled triangle with an "!" cut out of it, drawn for
// the screen's pixel grid. An outline's "!" lands between pixels at a dozen
// points and smears into a pale streak; here the stem and the dot lie on
// whole device pixels, with filled rows between them.
namespace WarningMark {

struct Geometry {
    QPolygonF triangle; // apex, then the base's right and left corners
    QRect stem;
    QRect dot;

    friend bool operator==(const Geometry&, const Geometry&) = default;
};

// The mark in a square box `pixels` device pixels wide, in device pixels.
Geometry geometry(int pixels);

// The mark in `colour` at `size` points, centred in a box of that size when it
// is not square, drawn for `devicePixelRatio`; the "!" is transparent.
QPixmap pixmap(QSize size, double devicePixelRatio, const QColor& colour);

} // namespace WarningMark
} // namespace tapegrove

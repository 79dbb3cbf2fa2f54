#include "ui/warning_mark.h"

#include <QPainter>

#include <algorithm>
#include <cmath>

namespace tapegrove {

WarningMark::Geometry WarningMark::geometry(int pixels)
{
    const int side = std::max(pixels, 1);
    const int stemWidth = std::max(1, static_cast<int>(std::lround(side / 12.0)));
    // The stem sits on whole pixels in the middle only when the triangle's
    // width has the stem's parity; an odd stem in an even box leaves a column.
    const int width = (side - stemWidth) % 2 == 0 ? side : side - 1;
    const int left = (side - width) / 2;
    const int height = std::min(side, static_cast<int>(std::lround(width * 0.88)));
    const int top = (side - height) / 2;
    const int base = top + height;
    const int stemLeft = left + (width - stemWidth) / 2;
    // The clear rows between stem and dot, and the filled rows under the dot.
    const int space = std::max(1, static_cast<int>(std::lround(height / 10.0)));
    const QRect dot(stemLeft, base - space - stemWidth, stemWidth, stemWidth);
    const int stemBottom = dot.top() - space;
    // The stem starts where the triangle is filled a stem's width either side of it.
    const double halfWidthPerRow = width / 2.0 / height;
    const int stemTop = std::min(stemBottom - 1, top + static_cast<int>(std::ceil(1.5 * stemWidth / halfWidthPerRow)));
    Geometry geometry;
    geometry.triangle = QPolygonF({QPointF(left + width / 2.0, top), QPointF(left + width, base), QPointF(left, base)});
    geometry.stem = QRect(stemLeft, stemTop, stemWidth, stemBottom - stemTop);
    geometry.dot = dot;
    return geometry;
}

QPixmap WarningMark::pixmap(QSize size, double devicePixelRatio, const QColor& colour)
{
    const QSize device(static_cast<int>(std::lround(size.width() * devicePixelRatio)),
                       static_cast<int>(std::lround(size.height() * devicePixelRatio)));
    QPixmap picture(device.expandedTo(QSize(1, 1)));
    picture.fill(Qt::transparent);
    const int side = std::min(device.width(), device.height());
    if (side > 0) {
        const Geometry shape = geometry(side);
        QPainter painter(&picture);
        // Whole pixels from the box's corner, so the cut-outs stay on the grid.
        painter.translate((device.width() - side) / 2, (device.height() - side) / 2);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setPen(Qt::NoPen);
        painter.setBrush(colour);
        painter.drawPolygon(shape.triangle);
        painter.setRenderHint(QPainter::Antialiasing, false);
        painter.setCompositionMode(QPainter::CompositionMode_Clear);
        painter.fillRect(shape.stem, Qt::transparent);
        painter.fillRect(shape.dot, Qt::transparent);
    }
    picture.setDevicePixelRatio(devicePixelRatio);
    return picture;
}

} // namespace tapegrove

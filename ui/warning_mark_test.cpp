#include "ui/warning_mark.h"

#include "ui/symbol_icons.h"

#include <QImage>
#include <QPainter>

#include <gtest/gtest.h>

#include <vector>

namespace tapegrove {
namespace {

// What the eye finds in a picture of the mark: per row, the pixels that lie
// between the triangle's fully painted pixels but are not fully painted
// themselves (the cut-out), and whether any of them is only partly clear.
struct Reading {
    struct Run {
        int firstRow = 0;
        int rows = 0;
        int left = 0; // the cut-out's columns, the same on every row of the run
        int width = 0;
    };
    std::vector<Run> runs; // the stem, then the dot, from the top
    bool smeared = false;  // a cut-out pixel that is neither clear nor painted
    bool ragged = false;   // a run whose rows cut different columns
    bool unframed = false; // a cut-out without painted pixels on both sides
};

Reading read(const QImage& picture)
{
    const QImage image = picture.convertToFormat(QImage::Format_ARGB32);
    Reading reading;
    int lastCutRow = -2;
    for (int y = 0; y < image.height(); ++y) {
        int first = -1;
        int last = -1;
        for (int x = 0; x < image.width(); ++x) {
            if (qAlpha(image.pixel(x, y)) == 255) {
                if (first < 0)
                    first = x;
                last = x;
            }
        }
        int cutLeft = -1;
        int cutRight = -1;
        for (int x = first + 1; first >= 0 && x < last; ++x) {
            const int alpha = qAlpha(image.pixel(x, y));
            if (alpha == 255)
                continue;
            if (alpha != 0)
                reading.smeared = true;
            if (cutLeft < 0)
                cutLeft = x;
            else if (x != cutRight + 1)
                reading.ragged = true; // two cut-outs side by side on one row
            cutRight = x;
        }
        if (cutLeft < 0)
            continue;
        if (qAlpha(image.pixel(cutLeft - 1, y)) != 255 || qAlpha(image.pixel(cutRight + 1, y)) != 255)
            reading.unframed = true;
        if (y == lastCutRow + 1 && !reading.runs.empty()) {
            Reading::Run& run = reading.runs.back();
            if (run.left != cutLeft || run.width != cutRight - cutLeft + 1)
                reading.ragged = true;
            ++run.rows;
        } else {
            reading.runs.push_back({y, 1, cutLeft, cutRight - cutLeft + 1});
        }
        lastCutRow = y;
    }
    return reading;
}

// The mark as the lane rows draw it (a red copy of the symbol) and as the
// song list draws it (the orange symbol painted into the row), at 1:1 and
// 2:1. At either ratio the "!" must read: a stem of whole clear columns, a
// row of filled triangle under it, then a clear dot in the stem's columns.
TEST(WarningMark, TheExclamationReadsOnThePixelGrid)
{
    const auto painted = [](int points, double ratio) {
        QImage row(QSize(points, points) * ratio, QImage::Format_ARGB32_Premultiplied);
        row.setDevicePixelRatio(ratio);
        row.fill(Qt::transparent);
        QPainter painter(&row);
        symbolIcon(QStringLiteral("exclamationmark.triangle.fill")).paint(&painter, QRect(0, 0, points, points));
        return row;
    };
    const struct {
        const char* what;
        QImage picture;
        int stemWidth;
    } marks[] = {
        {"lane row 1:1", tintedSymbol(QStringLiteral("exclamationmark.triangle.fill"), {12, 12}, 1, Qt::red).toImage(),
         1},
        {"lane row 2:1", tintedSymbol(QStringLiteral("exclamationmark.triangle.fill"), {12, 12}, 2, Qt::red).toImage(),
         2},
        {"song list 1:1", painted(13, 1), 1},
        {"song list 2:1", painted(13, 2), 2},
        {"song list 1:1, a larger font", painted(17, 1), 1},
    };
    for (const auto& mark : marks) {
        SCOPED_TRACE(mark.what);
        const Reading reading = read(mark.picture);
        EXPECT_FALSE(reading.smeared) << "the cut-out is partly tinted";
        EXPECT_FALSE(reading.ragged);
        EXPECT_FALSE(reading.unframed);
        ASSERT_EQ(reading.runs.size(), 2u) << "a stem and a dot, apart";
        const Reading::Run& stem = reading.runs[0];
        const Reading::Run& dot = reading.runs[1];
        EXPECT_EQ(stem.width, mark.stemWidth);
        EXPECT_GE(stem.rows, 3 * stem.width);
        EXPECT_EQ(dot.left, stem.left);
        EXPECT_EQ(dot.width, stem.width);
        EXPECT_EQ(dot.rows, dot.width) << "a square dot";
        EXPECT_GE(dot.firstRow - (stem.firstRow + stem.rows), stem.width) << "filled rows between stem and dot";
        // Centred: as many columns of triangle either side, give or take the odd one.
        const int image = mark.picture.width();
        EXPECT_LE(std::abs(stem.left - (image - stem.left - stem.width)), 1);
    }
}

// Every size keeps the stem and the dot on whole pixels inside the
// triangle, a stem's width of triangle either side of them and filled rows
// above, between and below.
TEST(WarningMark, GeometryKeepsTheExclamationInsideAtEverySize)
{
    for (int pixels = 10; pixels <= 64; ++pixels) {
        SCOPED_TRACE(pixels);
        const WarningMark::Geometry mark = WarningMark::geometry(pixels);
        const QRectF triangle = mark.triangle.boundingRect();
        EXPECT_TRUE(QRectF(0, 0, pixels, pixels).contains(triangle));
        EXPECT_DOUBLE_EQ(triangle.center().x(), mark.stem.left() + mark.stem.width() / 2.0) << "stem in the middle";
        EXPECT_EQ(mark.dot.left(), mark.stem.left());
        EXPECT_EQ(mark.dot.size(), QSize(mark.stem.width(), mark.stem.width()));
        EXPECT_GE(mark.stem.height(), 2 * mark.stem.width());
        EXPECT_GE(mark.dot.top() - mark.stem.bottom() - 1, 1) << "a filled row between stem and dot";
        EXPECT_GE(triangle.bottom() - mark.dot.bottom() - 1, 1) << "a filled row under the dot";
        // At the stem's top the triangle is wide enough to frame it.
        const double halfWidth = (mark.stem.top() - triangle.top()) * triangle.width() / 2 / triangle.height();
        EXPECT_GE(halfWidth, 1.5 * mark.stem.width());
    }
    const struct {
        int pixels;
        QRect stem;
        QRect dot;
    } sizes[] = {
        {12, QRect(5, 4, 1, 4), QRect(5, 9, 1, 1)},
        {13, QRect(6, 4, 1, 5), QRect(6, 10, 1, 1)},
        {24, QRect(11, 7, 2, 9), QRect(11, 18, 2, 2)},
    };
    for (const auto& size : sizes) {
        const WarningMark::Geometry mark = WarningMark::geometry(size.pixels);
        EXPECT_EQ(mark.stem, size.stem) << size.pixels;
        EXPECT_EQ(mark.dot, size.dot) << size.pixels;
    }
}

} // namespace
} // namespace tapegrove

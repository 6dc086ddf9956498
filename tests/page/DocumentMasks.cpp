/*
 * Builds and combines masks pixel by pixel, counting a pixel as set when it is not zero. Growing
 * does the main work; shrinking is growing the unset part and inverting back.
 */
#include "DocumentMasks.h"

#include <algorithm>

namespace documenttest {

QImage BlankMask(QSize size)
{
    QImage mask(size, QImage::Format_Grayscale8);
    mask.fill(0);
    return mask;
}

QImage Grown(const QImage& mask, int reach)
{
    // Rows first and then columns over their result cover the same square as one window, with far
    // fewer reads.
    QImage rows = mask.copy();
    for (int y = 0; y < mask.height(); ++y) {
        const uchar* from = mask.constScanLine(y);
        uchar* to = rows.scanLine(y);
        for (int x = 0; x < mask.width(); ++x) {
            uchar v = 0;
            for (int k = std::max(0, x - reach); k <= std::min(mask.width() - 1, x + reach) && !v; ++k)
                v = from[k];
            to[x] = v;
        }
    }
    QImage grown = rows.copy();
    for (int y = 0; y < mask.height(); ++y) {
        uchar* to = grown.scanLine(y);
        for (int x = 0; x < mask.width(); ++x) {
            uchar v = 0;
            for (int k = std::max(0, y - reach); k <= std::min(mask.height() - 1, y + reach) && !v; ++k)
                v = rows.constScanLine(k)[x];
            to[x] = v;
        }
    }
    return grown;
}

QImage Inverted(QImage mask)
{
    mask.invertPixels();
    return mask;
}

QImage Without(const QImage& first, const QImage& second)
{
    // The result takes the size of `first`, so `second` must be at least as large.
    QImage result = first.copy();
    for (int y = 0; y < result.height(); ++y) {
        uchar* row = result.scanLine(y);
        const uchar* other = second.constScanLine(y);
        for (int x = 0; x < result.width(); ++x)
            row[x] = row[x] && !other[x] ? 255 : 0;
    }
    return result;
}

QImage Shrunk(const QImage& mask, int reach)
{
    // The window stops at the image's border, so a set part touching it is not shrunk from that
    // side.
    return Inverted(Grown(Inverted(mask), reach));
}

}  // namespace documenttest

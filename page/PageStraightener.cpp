#include "page/PageStraightener.h"

#include "page/BookPages.h"
#include "page/NewPicture.h"
#include "page/PageModule.h"
#include "page/PaperSize.h"

#include "library/PictureReader.h"

#include <QLineF>

#include <algorithm>
#include <cmath>

namespace page {

namespace {

const QString kPageSuffix = QStringLiteral("-页面");

// A straightened page is held whole in memory, three bytes a pixel, like a decoded picture.
constexpr qint64 kMaxStraightenedPixels = kDecodeBudgetBytes / 3;

// The side from corner `from` to the next, wrapping round: 0 is the top, 1 the right, 2 the
// bottom, 3 the left side.
double SideLength(const PageCorners& corners, int from)
{
    return QLineF(corners[from], corners[(from + 1) % 4]).length();
}

void ToModuleCorners(const PageCorners& corners, double (&flat)[8])
{
    for (int i = 0; i < 4; ++i) {
        // Corner 2, the bottom-right one, lands in flat[4] and flat[5], the same layout that
        // FindPage reads back.
        flat[2 * i] = corners[i].x();
        flat[2 * i + 1] = corners[i].y();
    }
}

}  // namespace

std::optional<PageCorners> FindPageIn(const QImage& picture)
{
    if (picture.isNull())
        return std::nullopt;
    // FindPage wants BGR order, unlike the warp below, which is given RGB888 on both sides.
    const QImage bgr = picture.convertToFormat(QImage::Format_BGR888);
    return FindPage(bgr.constBits(), bgr.width(), bgr.height(), int(bgr.bytesPerLine()));
}

QSize StraightenedSize(const PageCorners& corners)
{
    const double width = std::max(SideLength(corners, 0), SideLength(corners, 2));
    const double height = std::max(SideLength(corners, 1), SideLength(corners, 3));
    // Rounded to whole pixels: a top of 800.4 and a bottom of 790 give a width of 800. Sides
    // shorter than half a pixel round to 0, which StraightenedPage turns down as empty.
    return QSize(int(std::lround(width)), int(std::lround(height)));
}

QImage StraightenedPage(const QImage& picture, const PageCorners& corners)
{
    const WarpPageEntry warp = PageModule().warpPage;
    const QSize size = StraightenedSize(corners);
    // The size is checked before the target is allocated, as it comes from the corners alone. The
    // product is taken in 64 bits because 50000 × 50000 would overflow an int.
    if (!warp || picture.isNull() || size.isEmpty() ||
        qint64(size.width()) * size.height() > kMaxStraightenedPixels)
        return QImage();
    const QImage source = picture.convertToFormat(QImage::Format_RGB888);
    QImage target(size, QImage::Format_RGB888);
    if (target.isNull())
        return QImage();
    double flat[8];
    ToModuleCorners(corners, flat);
    if (warp(source.constBits(), source.width(), source.height(), int(source.bytesPerLine()), flat,
             target.bits(), target.width(), target.height(), int(target.bytesPerLine())) != 1)
        return QImage();
    return target;
}

QString StraightenedPageName(const QString& picture)
{
    return NewPictureName(picture, kPageSuffix);
}

StraightenOutcome StraightenPictureFile(const QString& picture)
{
    const CPictureReader reader(picture);
    const QImage image = reader.Read();
    if (image.isNull())
        return {EStraightenResult::NoPicture, {}};
    // A book's page that fills the frame or runs off it has no four edges to find: its
    // print tells where it lies.
    std::optional<PageCorners> corners = FindPageIn(image);
    const bool wholeSheet = corners.has_value();
    if (!corners)
        corners = FindTextPageIn(image);
    if (!corners)
        return {EStraightenResult::NoPage, {}};
    QImage straightened = FlattenedPage(StraightenedPage(image, *corners));
    if (straightened.isNull())
        return {EStraightenResult::NotWritten, {}};
    // Only a sheet found by its edges is known to be the whole sheet; a page found by its
    // print is cut to the print and its margins.
    if (wholeSheet)
        SetPaperDensity(straightened);
    const QString path = WriteNewJpeg(StraightenedPageName(picture), straightened, kStraightenedQuality);
    if (path.isEmpty())
        return {EStraightenResult::NotWritten, {}};
    return {EStraightenResult::Written, path};
}

}  // namespace page

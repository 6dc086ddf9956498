/*
 * Hands pictures to the page module's entries and turns the numbers that come back into corners
 * and images. When an entry is null, the finders answer none and FlattenedPage returns its page
 * unchanged. SplitSpreadFile joins the steps: it reads the picture, finds both pages, straightens
 * and flattens each, and starts writing only when both are ready.
 */
#include "page/BookPages.h"

#include "page/NewPicture.h"
#include "page/PageModule.h"
#include "page/PageStraightener.h"

#include "library/PictureReader.h"

#include <QFile>

namespace page {

namespace {

const QString kLeftPageSuffix = QStringLiteral("-左页");
const QString kRightPageSuffix = QStringLiteral("-右页");

PageCorners FromModuleCorners(const double* flat)
{
    PageCorners corners;
    // x and y alternate: corner 2 comes from flat[4] and flat[5].
    for (int i = 0; i < 4; ++i)
        corners[std::size_t(i)] = QPointF(flat[2 * i], flat[2 * i + 1]);
    return corners;
}

QImage AsBgr(const QImage& picture)
{
    return picture.convertToFormat(QImage::Format_BGR888);
}

// A page of the picture, straightened and flattened.
QImage FlatPage(const QImage& picture, const PageCorners& corners)
{
    return FlattenedPage(StraightenedPage(picture, corners));
}

}  // namespace

std::optional<PageCorners> FindTextPageIn(const QImage& picture)
{
    const FindTextPageEntry find = PageModule().findTextPage;
    if (!find || picture.isNull())
        return std::nullopt;
    // Kept in a local so that the pixels outlive the call, which gets only a bare pointer to them.
    const QImage bgr = AsBgr(picture);
    double flat[8];
    if (find(bgr.constBits(), bgr.width(), bgr.height(), int(bgr.bytesPerLine()), flat) != 1)
        return std::nullopt;
    return FromModuleCorners(flat);
}

std::optional<SpreadPages> FindSpreadIn(const QImage& picture)
{
    const FindSpreadEntry find = PageModule().findSpread;
    if (!find || picture.isNull())
        return std::nullopt;
    const QImage bgr = AsBgr(picture);
    double flat[16];
    if (find(bgr.constBits(), bgr.width(), bgr.height(), int(bgr.bytesPerLine()), flat) != 1)
        return std::nullopt;
    // The left page's corners fill flat[0] to flat[7], the right page's flat[8] to flat[15];
    // SplitSpreadFile relies on this order.
    return SpreadPages{FromModuleCorners(flat), FromModuleCorners(flat + 8)};
}

QImage FlattenedPage(const QImage& page)
{
    const FlattenPageEntry flatten = PageModule().flattenPage;
    if (!flatten || page.isNull())
        return page;
    const QImage source = page.convertToFormat(QImage::Format_RGB888);
    QImage flat;
    // The module chooses the flattened size and calls back for the memory. Without captures the
    // lambda converts to a plain function pointer, so the image to fill travels through the
    // context.
    const ScannerPictureRoom room = [](void* context, int width, int height, int* stride) -> unsigned char* {
        QImage& made = *static_cast<QImage*>(context);
        // QImage pads its rows to four bytes, so the module must be told the stride: a row 101
        // pixels wide takes 304 bytes, not 303.
        made = QImage(width, height, QImage::Format_RGB888);
        *stride = int(made.bytesPerLine());
        return made.isNull() ? nullptr : made.bits();
    };
    if (source.isNull() ||
        flatten(source.constBits(), source.width(), source.height(), int(source.bytesPerLine()), room,
                &flat) != 1 ||
        flat.isNull())
        return page;
    return flat;
}

QString LeftPageName(const QString& picture)
{
    return NewPictureName(picture, kLeftPageSuffix);
}

QString RightPageName(const QString& picture)
{
    return NewPictureName(picture, kRightPageSuffix);
}

SplitOutcome SplitSpreadFile(const QString& picture)
{
    const CPictureReader reader(picture);
    const QImage image = reader.Read();
    if (image.isNull())
        return {ESplitResult::NoPicture, {}, {}};
    const std::optional<SpreadPages> pages = FindSpreadIn(image);
    if (!pages)
        return {ESplitResult::NoSpread, {}, {}};
    const QImage left = FlatPage(image, (*pages)[0]);
    const QImage right = FlatPage(image, (*pages)[1]);
    // FlattenedPage hands a null page straight back, so a failed straightening shows up here,
    // before there is a file to remove.
    if (left.isNull() || right.isNull())
        return {ESplitResult::NotWritten, {}, {}};
    const QString leftPath = WriteNewJpeg(LeftPageName(picture), left, kStraightenedQuality);
    if (leftPath.isEmpty())
        return {ESplitResult::NotWritten, {}, {}};
    const QString rightPath = WriteNewJpeg(RightPageName(picture), right, kStraightenedQuality);
    if (rightPath.isEmpty()) {
        QFile::remove(leftPath);
        return {ESplitResult::NotWritten, {}, {}};
    }
    return {ESplitResult::Written, leftPath, rightPath};
}

}  // namespace page

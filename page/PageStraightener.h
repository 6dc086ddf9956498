#pragma once
// Straightening the page of a picture into a picture of its own: the page's quadrilateral
// mapped onto an upright rectangle of the page's own proportions.

#include "page/PageFinder.h"

#include <QImage>
#include <QSize>
#include <QString>

#include <optional>

namespace page {

// The page of a picture, in the picture's pixels, or none.
std::optional<PageCorners> FindPageIn(const QImage& picture);

// The size of the straightened page: as wide as the longer of its top and bottom sides
// and as high as the longer of its left and right sides, so that no side loses pixels.
QSize StraightenedSize(const PageCorners& corners);

// The page at `corners` of `picture`, mapped onto an upright picture of
// StraightenedSize; null when the page module can't be loaded or the size is not usable.
QImage StraightenedPage(const QImage& picture, const PageCorners& corners);

// The JPEG quality of a straightened page's file.
inline constexpr int kStraightenedQuality = 95;

enum class EStraightenResult { Written, NoPicture, NoPage, NotWritten };

struct StraightenOutcome {
    EStraightenResult result = EStraightenResult::NoPicture;
    QString path;  // the new file, when Written
};

// The name of the straightened page's file beside `picture`: its name with "-页面" before
// the ending, always ending in ".jpg" since the page is written as a JPEG.
QString StraightenedPageName(const QString& picture);

// Reads `picture`, finds its page, and writes the straightened page as a new JPEG beside
// it (StraightenedPageName, or the first free "-2", "-3" … of it). A page of an A4 or
// Letter sheet's proportions carries that sheet's density (PaperSize.h). The picture itself
// is never written; nothing is left behind unless the whole new file was written.
StraightenOutcome StraightenPictureFile(const QString& picture);

}  // namespace page

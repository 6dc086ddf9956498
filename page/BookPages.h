#pragma once
// Books under the camera: a page found by its print where its edges run off the frame,
// an open book's two pages split into pictures of their own, and a curled page's lines
// of print made straight.

#include "page/PageFinder.h"

#include <QImage>
#include <QString>

#include <array>
#include <optional>

namespace page {

// The page of a picture that the page fills or runs off (a book's page, the facing page
// beside it): its print with its margins, as far as the paper in the picture goes.
std::optional<PageCorners> FindTextPageIn(const QImage& picture);

// An open book's left and right pages in a picture, each cut at the spine.
using SpreadPages = std::array<PageCorners, 2>;
std::optional<SpreadPages> FindSpreadIn(const QImage& picture);

// `page` with its curled lines of print straightened; `page` itself when it is flat, a
// table, has too few lines, or the page module can't be loaded.
QImage FlattenedPage(const QImage& page);

enum class ESplitResult { Written, NoPicture, NoSpread, NotWritten };

struct SplitOutcome {
    ESplitResult result = ESplitResult::NoPicture;
    QString left;  // the new files, when Written
    QString right;
};

// The names of a spread's pages' files beside `picture`.
QString LeftPageName(const QString& picture);
QString RightPageName(const QString& picture);

// Reads `picture`, finds an open book's two pages in it, and writes each, cut at the
// spine, straightened and flattened, as a new JPEG beside it (LeftPageName and
// RightPageName, or the first free "-2", "-3" … of them). The picture itself is never
// written; when the right page can't be written the left one is taken back, so either
// both pages are there or nothing is.
SplitOutcome SplitSpreadFile(const QString& picture);

}  // namespace page

/*
 * Asks the page module for a page's corners and turns its flat list of x, y pairs into points.
 */
#include "page/PageFinder.h"

#include "page/PageModule.h"

namespace page {

std::optional<PageCorners> FindPage(const unsigned char* bgr, int width, int height, int stride)
{
    const FindPageEntry find = PageModule().findPage;
    double corners[8];
    // The array is uninitialised until the module answers 1, so it is read only after that.
    if (!find || !bgr || find(bgr, width, height, stride, corners) != 1)
        return std::nullopt;
    PageCorners page;
    for (int i = 0; i < 4; ++i)
        page[i] = QPointF(corners[2 * i], corners[2 * i + 1]);
    return page;
}

}  // namespace page

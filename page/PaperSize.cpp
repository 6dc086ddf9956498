#include "page/PaperSize.h"

#include <algorithm>
#include <cmath>

namespace page {

namespace {

struct Sheet {
    double shorter;  // inches
    double longer;
};

constexpr Sheet kSheets[] = {
    {210 / 25.4, 297 / 25.4},  // A4
    {8.5, 11.0},               // Letter
};

// A straightened page is the paper's proportions up to what the camera's perspective and
// the found corners leave: within this share of a sheet's, it is taken for that sheet. A4
// and Letter lie 9 % apart, so no page is taken for both.
constexpr double kProportionSlack = 0.04;

// Readers take a JFIF density below this for a placeholder (1 dot per inch and the like)
// and size the page as if it had none; a page with fewer pixels keeps the density it had.
constexpr double kLeastRealDotsPerInch = 50.0;

constexpr double kMetresPerInch = 0.0254;

}  // namespace

std::optional<QSizeF> PaperDotsPerInch(QSize pixels)
{
    if (pixels.isEmpty())
        return std::nullopt;
    const bool lying = pixels.width() > pixels.height();
    const double shorter = std::min(pixels.width(), pixels.height());
    const double longer = std::max(pixels.width(), pixels.height());
    for (const Sheet& sheet : kSheets) {
        const double proportion = (longer / shorter) / (sheet.longer / sheet.shorter);
        if (std::abs(proportion - 1.0) > kProportionSlack)
            continue;
        // Each direction from its own side: the page is then exactly the sheet's size.
        const double across = shorter / sheet.shorter;
        const double down = longer / sheet.longer;
        if (std::min(across, down) < kLeastRealDotsPerInch)
            return std::nullopt;
        return lying ? QSizeF(down, across) : QSizeF(across, down);
    }
    return std::nullopt;
}

void SetPaperDensity(QImage& picture)
{
    if (const std::optional<QSizeF> dotsPerInch = PaperDotsPerInch(picture.size()))
        SetDotsPerInch(picture, *dotsPerInch);
}

void SetDotsPerInch(QImage& picture, QSizeF dotsPerInch)
{
    picture.setDotsPerMeterX(int(std::lround(dotsPerInch.width() / kMetresPerInch)));
    picture.setDotsPerMeterY(int(std::lround(dotsPerInch.height() / kMetresPerInch)));
}

}  // namespace page

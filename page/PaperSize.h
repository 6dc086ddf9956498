#pragma once
// The real size of a straightened sheet of paper: a page of A4's or Letter's proportions is
// taken for that sheet, and its picture tells how many of its pixels make an inch, so that
// a PDF of it (or a print) comes out at the sheet's own size.

#include <QImage>
#include <QSize>
#include <QSizeF>

#include <optional>

namespace page {

// Dots per inch across and down that make `pixels` an A4 or a Letter sheet, upright or
// lying, when its proportions are within a few per cent of one of them; nothing for any
// other shape, and nothing when the page has too few pixels for a density that readers
// take for a real one.
std::optional<QSizeF> PaperDotsPerInch(QSize pixels);

// Gives `picture` the density of PaperDotsPerInch, for the JPEG writer's JFIF header;
// leaves a picture of any other shape as it is.
void SetPaperDensity(QImage& picture);

// Gives `picture` a density in dots per inch across and down.
void SetDotsPerInch(QImage& picture, QSizeF dotsPerInch);

}  // namespace page

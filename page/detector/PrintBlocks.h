#pragma once
// Where the print of a photo's pages lies: its lines gathered into blocks side by side,
// split where a gap wider than any between columns of one page runs down the picture
// (between a book's pages, or between a page and the facing page beside it).

#include "TextLines.h"

#include <opencv2/core.hpp>

#include <optional>
#include <vector>

namespace pagedetector {

struct PrintBlock {
    cv::Rect box;  // working pixels
    double ink = 0;
};

// The blocks of `layout`'s lines, left to right.
std::vector<PrintBlock> PrintBlocksOf(const TextLayout& layout);

// The page around `block`: its print with margins of up to a few characters, as far as
// the paper goes, never past `limits` (working pixels).
cv::Rect PageAround(const PrintBlock& block, const TextLayout& layout, const cv::Mat& paper,
                    const cv::Rect& limits);

// An open book's two pages (left, right) in `layout`, cut at its spine, or none.
struct Spread {
    cv::Rect left;
    cv::Rect right;
};
std::optional<Spread> FindSpreadIn(const TextLayout& layout);

// The page that holds most of the print, with its margins, for a page filling the
// frame, or none.
std::optional<cv::Rect> FindPrintPageIn(const TextLayout& layout);

}  // namespace pagedetector

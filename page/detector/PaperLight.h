#pragma once
// The paper's light on a reduced copy of a photographed document, with the print closed
// over and every solid area (a seal's filled face, a highlighter's stroke, a shaded table
// row, a printed photograph, the desk beside the page) left out and filled in from the
// paper around it: divided by its own colour, such an area would come out white.

#include <opencv2/core.hpp>

namespace pagedetector {

struct PaperLight {
    cv::Mat paper;  // CV_32FC3 (or the copy's channels): the paper's level, at least 1
    // The same with the bands just wider than the closing taken away too (see `banded`).
    cv::Mat banded;
    cv::Mat solid;  // CV_32F, 0 … 1: how much of each pixel is a solid area, not paper
};

// `closed` is the copy with its print closed over (8 bits, three channels); `banded` the same
// with a wider closing where that takes away a band (a shaded table row) that the closing
// leaves a faint line of. The solid areas are told on `closed`, and left out of both.
PaperLight PaperLightOf(const cv::Mat& closed, const cv::Mat& banded);

}  // namespace pagedetector

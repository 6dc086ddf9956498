#pragma once
// How well a quadrilateral outlines a page: paper is brighter than what lies around it, all
// along its sides, and the inside of a page is mostly paper, bright and nearly grey.

#include "PageQuad.h"

#include <opencv2/core.hpp>

namespace pagedetector {

struct QuadScore {
    double contrast = 0;      // the share of points along the sides where the inside is brighter
    double weakestSide = 0;   // that share on the side with the fewest
    double paperInside = 0;   // the share of points inside that are paper-like: bright and nearly grey
};

// `blurred` is the working copy, BGR, smoothed; `grey` its grey picture.
QuadScore ScoreQuad(const cv::Mat& blurred, const cv::Mat& grey, const Quad& quad);

}  // namespace pagedetector

#pragma once
// Quadrilaterals assembled from the picture's straight edges. A pen or a ruler across the
// page's edge, or another sheet over a corner, breaks the page's outline into pieces that no
// contour follows; its four long edges still lie on four straight lines, each made of
// collinear segments.

#include "PageQuad.h"
#include "QuadScore.h"

#include <opencv2/core.hpp>

#include <vector>

namespace pagedetector {

struct QuadLimits {
    cv::Size frame;
    double minArea = 0;
    double maxArea = 0;
    double frameMargin = 0;  // corners keep this far (pixels) from the frame's edge
    double maxCornerCosine = 0;
};

// Every quadrilateral of four long straight edges of the blurred grey `grey` that fits
// `limits`, each side covered for a good part of its length by the segments of its line,
// each line an edge of paper.
std::vector<Quad> LineQuads(const cv::Mat& grey, const PaperLook& paper, const QuadLimits& limits);

}  // namespace pagedetector

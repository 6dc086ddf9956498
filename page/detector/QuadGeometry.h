#pragma once
// Small geometry of quadrilaterals.

#include "PageQuad.h"

#include <opencv2/core.hpp>

#include <vector>

namespace pagedetector {

// The largest |cos| of the polygon's corner angles: 0 for a rectangle.
double MaxCornerCosine(const std::vector<cv::Point>& polygon);

// The four points as top-left, top-right, bottom-right, bottom-left: clockwise on the
// screen, starting from the one that lies most nearly up-left of the centre.
Quad OrderedCorners(const std::vector<cv::Point>& polygon);
Quad OrderedCorners(const std::vector<cv::Point2f>& polygon);

}  // namespace pagedetector

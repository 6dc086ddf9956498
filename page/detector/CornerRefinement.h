#pragma once
// Corners found on the small working copy, made exact on the full picture.

#include "PageQuad.h"

#include <opencv2/core.hpp>

namespace pagedetector {

// Looks across each side of `quad` in the full picture for the strongest step of
// brightness near it, fits a straight line through those steps, and answers the
// intersections of neighbouring lines. `workingPixel` is the size, in full pixels, of a pixel
// of the copy the quadrilateral was found on. Without a clear step on every side, or when
// a corner would move too far, the corners stay as they were.
Quad RefinedCorners(const cv::Mat& bgr, const Quad& quad, float workingPixel);

}  // namespace pagedetector

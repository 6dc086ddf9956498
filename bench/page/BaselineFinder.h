#pragma once
// The simplest page finder, as tutorials teach it: the picture 500 px high, grey, blurred,
// one Canny pass at 75/200, and the largest contour whose polygon has four corners.

#include <opencv2/core.hpp>

#include <array>
#include <optional>

namespace pagebench {

std::optional<std::array<cv::Point2f, 4>> FindPageBaseline(const cv::Mat& bgr);

}  // namespace pagebench

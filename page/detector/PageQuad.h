#pragma once
// The page detector's own work on OpenCV's pictures.

#include <opencv2/core.hpp>

#include <array>
#include <optional>

namespace pagedetector {

// Top-left, top-right, bottom-right, bottom-left as the page lies in the picture.
using Quad = std::array<cv::Point2f, 4>;

// The whole page in a BGR picture, in its pixels, or none.
std::optional<Quad> FindPageQuad(const cv::Mat& bgr);

// Maps `quad` of `source` onto the whole of `target` (same type), bilinearly.
void WarpQuad(const cv::Mat& source, const Quad& quad, cv::Mat& target);

}  // namespace pagedetector

#pragma once
// Whether a part of a photo is paper by its colour: nearly grey and light. The print and
// its lines alone can't tell a page from a wooden desk's grain or a dark desk's noise.

#include <opencv2/core.hpp>

namespace pagedetector {

// Whether most of `box` (in the picture's pixels) of the three-byte `picture` is paper.
bool LooksLikePaper(const cv::Mat& picture, const cv::Rect& box);

}  // namespace pagedetector

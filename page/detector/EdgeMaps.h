#pragma once
// The binary maps whose contours may outline the page.

#include <opencv2/core.hpp>

#include <vector>

namespace pagedetector {

struct EdgeMapSet {
    // Of the grey picture: Canny edges at a low and a high level, thickened so that a gap of
    // a pixel or two does not break the page's outline, and the picture cut at Otsu's
    // threshold. Paper is brighter than what it lies on (the colour maps that were once
    // looked at as well found no page that these miss, and took two thirds of the time).
    std::vector<cv::Mat> maps;
    // The picture the maps were made from, smoothed, and its grey.
    cv::Mat blurred;
    cv::Mat grey;
};

EdgeMapSet EdgeMaps(const cv::Mat& bgr);

}  // namespace pagedetector

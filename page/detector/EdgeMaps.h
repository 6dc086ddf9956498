#pragma once
// The binary maps whose contours may outline the page.

#include <opencv2/core.hpp>

#include <vector>

namespace pagedetector {

struct EdgeMapSet {
    // For each colour channel and the grey picture: Canny edges at a low and a high level,
    // thickened so that a gap of a pixel or two does not break the page's outline, and the
    // channel cut at Otsu's threshold. A page that differs from the desk in any one of
    // them, in brightness or in colour alone, shows in some map.
    std::vector<cv::Mat> maps;
    // Every edge of any of the Canny maps.
    cv::Mat edges;
    // The picture the maps were made from, smoothed, and its grey.
    cv::Mat blurred;
    cv::Mat grey;
};

EdgeMapSet EdgeMaps(const cv::Mat& bgr);

}  // namespace pagedetector

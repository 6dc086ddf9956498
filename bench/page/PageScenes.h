#pragma once
// The synthetic photos of the page benchmark: flat pages of text and pictures, laid on
// desks under a tilted camera, with the corners where each page truly lies.

#include <opencv2/core.hpp>

#include <array>
#include <string>
#include <vector>

namespace pagebench {

enum class Desk { Plain, Wood, Dark, Cluttered };

const char* DeskName(Desk desk);

struct Scene {
    Desk desk = Desk::Plain;
    cv::Mat photo;                       // 640 × 480 BGR
    cv::Mat flatPage;                    // the page as printed, BGR; empty when there is none
    std::array<cv::Point2f, 4> corners;  // top-left, top-right, bottom-right, bottom-left
};

constexpr int kPhotoWidth = 640;
constexpr int kPhotoHeight = 480;

// Scene `index` of a desk kind, the same on every run. `printedPage`, when not empty, is
// the page laid on the desk instead of a drawn one. Without `withPage`, the desk alone.
Scene MakeScene(Desk desk, int index, bool withPage, const cv::Mat& printedPage = cv::Mat());

}  // namespace pagebench

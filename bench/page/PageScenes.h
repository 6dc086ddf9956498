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
    cv::Mat flatPage;                    // the page flat, under the photo's light; empty without one
    std::array<cv::Point2f, 4> corners;  // top-left, top-right, bottom-right, bottom-left
};

constexpr int kPhotoWidth = 640;
constexpr int kPhotoHeight = 480;

enum class PageLie {
    None,    // the desk alone
    Whole,   // the whole page lies in the frame
    CutOff,  // the page runs off the frame's edge: no whole page in the photo
};

// Scene `index` of a desk kind, the same on every run. `printedPage`, when not empty, is
// the page laid on the desk instead of a drawn one.
Scene MakeScene(Desk desk, int index, PageLie lie, const cv::Mat& printedPage = cv::Mat());

}  // namespace pagebench

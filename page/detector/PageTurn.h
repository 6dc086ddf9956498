#pragma once
// A page may lie turned a quarter under the camera (a book held sideways, a table printed
// across the page): its lines then run down the picture. The print is looked for both
// ways, and taken the way its lines are the longer.

#include "TextLines.h"

#include <opencv2/core.hpp>

namespace pagedetector {

struct OrientedLayout {
    TextLayout layout;
    bool turned = false;  // the layout is of the picture turned a quarter clockwise
};

// The lines of `grey` as it lies, or of it turned a quarter clockwise when those are
// clearly more.
OrientedLayout FindOrientedLines(const cv::Mat& grey, int workingSide);

// A quarter turn clockwise, and back.
cv::Mat TurnedClockwise(const cv::Mat& picture);
cv::Mat TurnedBack(const cv::Mat& picture);

// A rectangle of the turned picture (of `turnedSize`) in the picture as it lies.
cv::Rect UnturnedRect(const cv::Rect& box, cv::Size turnedSize);

}  // namespace pagedetector

#pragma once
// The lines of print on a page, found at a working size: what the flattening fits its
// model to and what tells a book's pages and their spine apart.

#include <opencv2/core.hpp>

#include <vector>

namespace pagedetector {

// One line of print: the middle of its band, sampled across it, in working pixels.
struct TextLine {
    std::vector<cv::Point2f> middle;
    cv::Rect box;
};

struct TextLayout {
    double scale = 1.0;       // working pixels per pixel of the picture
    double charHeight = 0.0;  // the typical character's height, in working pixels
    cv::Size size;            // the working picture's size
    cv::Mat grey;             // the working picture
    cv::Mat paper;            // CV_8U, 255 where the working picture is paper (print included)
    cv::Mat ink;              // CV_8U, 255 where print lies, in working pixels
    std::vector<TextLine> lines;
    cv::Rect block;  // the lines' bounding box, in working pixels (empty without lines)
};

// The grey of a three-byte picture (either channel order: the weights differ little).
cv::Mat GreyOf(const cv::Mat& picture);

// 255 where the working picture `small` is paper, the print on it included.
cv::Mat PaperOf(const cv::Mat& small);

// The print and its lines in `grey`, shrunk to at most `workingSide` pixels on its
// longer side.
TextLayout FindTextLines(const cv::Mat& grey, int workingSide);

}  // namespace pagedetector

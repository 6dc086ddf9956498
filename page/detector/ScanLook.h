#pragma once
// A photographed document made to look scanned: the paper even and white, the ink dark,
// colour marks in their own hue.

#include <opencv2/core.hpp>

namespace pagedetector {

enum class ELook { Colour, Grey };

// Writes the scanned look of `picture` (three bytes a pixel, in any channel order) into
// `look`, made the same size and type. A picture without colour of its own (a grey
// picture, or a grey page under a tinted lamp) comes out grey: three equal bytes a pixel.
ELook MakeScanLook(const cv::Mat& picture, cv::Mat& look);

}  // namespace pagedetector

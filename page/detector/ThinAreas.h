#pragma once
// The light solid areas of a photographed document too thin for the working copy of the
// paper's light (PaperLight.h), whose closing takes them for print: a highlighter's stroke
// over a line, a shaded table row.

#include <opencv2/core.hpp>

namespace pagedetector {

// The solid areas of `picture` (8 bits, one or three channels) on a copy of about twice the
// working copy's size, as shares 0 … 1 (CV_32F): those of `solidOfCopy` and the light ones
// too thin for the working copy, which closes them over as print (a highlighter's stroke
// over a line, a shaded table row). `paperOfCopy` is the working copy's paper, `paperLevel`
// the paper's level relative to it, `noise` the camera's in grey levels.
cv::Mat SolidAtFinerSize(const cv::Mat& picture, const cv::Mat& paperOfCopy, const cv::Mat& solidOfCopy,
                         float paperLevel, float noise);

}  // namespace pagedetector

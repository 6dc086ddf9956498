#pragma once
// How well a quadrilateral outlines a page: paper is brighter than what lies around it, all
// along its sides, and the inside of a page is mostly paper, bright and nearly grey.

#include "PageQuad.h"

#include <opencv2/core.hpp>

namespace pagedetector {

// What paper looks like in one picture: nearly grey, and not much darker than the brightest
// of the picture (a page in a lamp's fall-off or partly in shade is still among the
// brighter things on a desk).
class PaperLook {
public:
    // `blurred` is the working copy, BGR, smoothed; `grey` its grey picture.
    PaperLook(const cv::Mat& blurred, const cv::Mat& grey);

    bool IsPaper(cv::Point2d p) const;
    // Paper just on the inner side of `edge`, and a clear step down from it, on its outer side
    // (`outward`, of unit length), near it and farther out: a line of print or a pen's stroke
    // next to paper is darker only for a few pixels.
    bool IsPaperStep(cv::Point2d edge, cv::Point2d outward) const;

private:
    bool InPicture(cv::Point2d p) const;
    int GreyAt(cv::Point2d p) const;

    cv::Mat m_blurred;
    cv::Mat m_grey;
    int m_darkestPaper = 0;
};

struct QuadScore {
    double contrast = 0;     // the share of points along the sides with paper inside, darker outside
    double weakestSide = 0;  // that share on the side with the fewest
    double paperInside = 0;  // the share of points inside that are paper
    // A side's edge of paper goes on past a corner: the quadrilateral is a piece of a larger
    // sheet (cut off by a line of print, or by the frame), no whole page.
    bool paperRunsPast = false;
};

QuadScore ScoreQuad(const PaperLook& paper, const Quad& quad);

}  // namespace pagedetector

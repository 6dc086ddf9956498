#include "QuadScore.h"

#include <opencv2/imgproc.hpp>

#include <algorithm>
#include <cmath>

namespace pagedetector {

namespace {

constexpr int kSamplesPerSide = 24;
// The side's ends are left out: a corner's rounding, and the neighbouring side's step.
constexpr double kSideEndShare = 0.06;
// How far (working pixels) inside and outside an edge the greys are compared: beyond the
// blur of the edge and the polygon's error, within the page's margin.
constexpr double kAcross = 3.0;
// Beyond a page's edge there is no paper for a while; beyond a line of print there is paper
// again between it and the next. Looked at these distances farther out, paper's grey may
// show at one at most (a thin pen lying along the edge, a seam of the desk).
constexpr double kBeyond[] = {8.0};
constexpr int kMaxPaperBeyond = 0;
// The paper is brighter than the desk by at least this (grey levels), or this share of it.
constexpr int kMinStep = 6;
constexpr double kMinStepShare = 0.05;
// Points inside looked at: a grid of this many a row.
constexpr int kInsideGrid = 7;
// Paper's saturation ((max − min) / max) stays below this even under a warm lamp.
constexpr double kPaperSaturation = 0.22;
// Paper is at least this share as bright as the picture's bright level: the grey that this
// share of the picture's pixels reach.
constexpr double kPaperBrightnessShare = 0.35;
constexpr double kBrightLevelShare = 0.02;

int BrightLevel(const cv::Mat& grey)
{
    const int channels[] = {0};
    const int bins[] = {256};
    const float range[] = {0, 256};
    const float* ranges[] = {range};
    cv::Mat histogram;
    cv::calcHist(&grey, 1, channels, cv::Mat(), histogram, 1, bins, ranges);
    double above = 0;
    for (int level = 255; level > 0; --level) {
        above += histogram.at<float>(level);
        if (above >= kBrightLevelShare * grey.total())
            return level;
    }
    return 0;
}

// Past a corner, along each of its sides, this stretch (shares of the side's length) is
// looked at; paper's edge going on at most of these points goes on past the corner.
constexpr double kPastFrom = 0.04;
constexpr double kPastTo = 0.2;
constexpr int kPastSamples = 6;
constexpr int kMinPastSteps = 4;

cv::Point2d OnQuad(const Quad& quad, double u, double v)
{
    const cv::Point2d top = cv::Point2d(quad[0]) * (1 - u) + cv::Point2d(quad[1]) * u;
    const cv::Point2d bottom = cv::Point2d(quad[3]) * (1 - u) + cv::Point2d(quad[2]) * u;
    return top * (1 - v) + bottom * v;
}

}  // namespace

PaperLook::PaperLook(const cv::Mat& blurred, const cv::Mat& grey)
    : m_blurred(blurred),
      m_grey(grey),
      m_darkestPaper(int(kPaperBrightnessShare * BrightLevel(grey)))
{
}

bool PaperLook::InPicture(cv::Point2d p) const
{
    return p.x >= 0 && p.y >= 0 && p.x < m_grey.cols && p.y < m_grey.rows;
}

bool PaperLook::IsPaper(cv::Point2d p) const
{
    if (!InPicture(p))
        return false;
    const cv::Vec3b c = m_blurred.at<cv::Vec3b>(cvFloor(p.y), cvFloor(p.x));
    const int high = std::max({c[0], c[1], c[2]}), low = std::min({c[0], c[1], c[2]});
    return m_grey.at<uchar>(cvFloor(p.y), cvFloor(p.x)) >= m_darkestPaper &&
           high - low <= kPaperSaturation * high;
}

int PaperLook::GreyAt(cv::Point2d p) const
{
    return m_grey.at<uchar>(cvFloor(p.y), cvFloor(p.x));
}

bool PaperLook::IsPaperStep(cv::Point2d edge, cv::Point2d outward) const
{
    const cv::Point2d inside = edge - outward * kAcross, near = edge + outward * kAcross;
    if (!IsPaper(inside) || !InPicture(near))
        return false;
    const int in = GreyAt(inside);
    const double step = std::max(double(kMinStep), kMinStepShare * in);
    if (in - GreyAt(near) < step)
        return false;
    // Off the picture counts as no paper: the frame's edge cuts the desk there.
    int paperBeyond = 0;
    for (const double distance : kBeyond) {
        const cv::Point2d p = edge + outward * distance;
        paperBeyond += InPicture(p) && in - GreyAt(p) < step;
    }
    return paperBeyond <= kMaxPaperBeyond;
}

bool PaperRunsPast(const PaperLook& paper, cv::Point2d from, cv::Point2d along, cv::Point2d outward)
{
    int steps = 0;
    for (int i = 0; i < kPastSamples; ++i)
        steps += paper.IsPaperStep(
            from + along * (kPastFrom + (kPastTo - kPastFrom) * i / (kPastSamples - 1)), outward);
    return steps >= kMinPastSteps;
}

QuadScore ScoreQuad(const PaperLook& paper, const Quad& quad)
{
    QuadScore score;
    score.weakestSide = 1;
    int steps = 0;
    for (int side = 0; side < 4; ++side) {
        const cv::Point2d from = quad[side], to = quad[(side + 1) % 4];
        const cv::Point2d along = to - from;
        const double length = cv::norm(along);
        if (length < 1)
            return QuadScore();
        // Corners run clockwise on the screen, so the inside lies to the right of each side;
        // a page's margin runs along it, so the inside is paper there.
        const cv::Point2d inward(-along.y / length, along.x / length);
        int sideSteps = 0;
        for (int i = 0; i < kSamplesPerSide; ++i) {
            const double t = kSideEndShare + (1 - 2 * kSideEndShare) * i / (kSamplesPerSide - 1);
            const cv::Point2d p = from + along * t;
            sideSteps += paper.IsPaperStep(p, -inward);
        }
        steps += sideSteps;
        score.paperRunsPast = score.paperRunsPast || PaperRunsPast(paper, to, along, -inward) ||
                              PaperRunsPast(paper, from, -along, -inward);
        score.weakestSide = std::min(score.weakestSide, double(sideSteps) / kSamplesPerSide);
    }
    score.contrast = double(steps) / (4 * kSamplesPerSide);
    int inside = 0;
    for (int i = 0; i < kInsideGrid; ++i) {
        for (int j = 0; j < kInsideGrid; ++j)
            inside += paper.IsPaper(OnQuad(quad, (i + 0.5) / kInsideGrid, (j + 0.5) / kInsideGrid));
    }
    score.paperInside = double(inside) / (kInsideGrid * kInsideGrid);
    return score;
}

}  // namespace pagedetector

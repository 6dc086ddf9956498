#include "QuadScore.h"

#include <algorithm>
#include <cmath>

namespace pagedetector {

namespace {

constexpr int kSamplesPerSide = 24;
// The side's ends are left out: a corner's rounding, and the neighbouring side's step.
constexpr double kSideEndShare = 0.06;
// How far (working pixels) inside and outside a side the two greys are compared: beyond the
// blur of the edge and the polygon's error, within a thin margin of the paper.
constexpr double kAcross = 3.0;
// The paper is brighter than the desk by at least this (grey levels), or this share of it.
constexpr int kMinStep = 6;
constexpr double kMinStepShare = 0.05;
// Points inside looked at: a grid of this many a row, away from the sides.
constexpr int kInsideGrid = 7;
// Paper's colour: its saturation ((max − min) / max) stays below this even under a warm lamp,
// and it is no darker than this share of the brightest points inside.
constexpr double kPaperSaturation = 0.22;
constexpr double kPaperBrightnessShare = 0.6;

bool InPicture(const cv::Mat& image, cv::Point2d p)
{
    return p.x >= 0 && p.y >= 0 && p.x < image.cols && p.y < image.rows;
}

int GreyAt(const cv::Mat& grey, cv::Point2d p)
{
    return grey.at<uchar>(cvFloor(p.y), cvFloor(p.x));
}

cv::Point2d OnQuad(const Quad& quad, double u, double v)
{
    const cv::Point2d top = cv::Point2d(quad[0]) * (1 - u) + cv::Point2d(quad[1]) * u;
    const cv::Point2d bottom = cv::Point2d(quad[3]) * (1 - u) + cv::Point2d(quad[2]) * u;
    return top * (1 - v) + bottom * v;
}

double PaperInside(const cv::Mat& blurred, const Quad& quad)
{
    std::vector<cv::Vec3b> points;
    for (int i = 0; i < kInsideGrid; ++i) {
        for (int j = 0; j < kInsideGrid; ++j) {
            const cv::Point2d p = OnQuad(quad, (i + 0.5) / kInsideGrid, (j + 0.5) / kInsideGrid);
            if (InPicture(blurred, p))
                points.push_back(blurred.at<cv::Vec3b>(cvFloor(p.y), cvFloor(p.x)));
        }
    }
    if (points.empty())
        return 0;
    int brightest = 0;
    for (const cv::Vec3b& c : points)
        brightest = std::max(brightest, int(std::max({c[0], c[1], c[2]})));
    int paper = 0;
    for (const cv::Vec3b& c : points) {
        const int high = std::max({c[0], c[1], c[2]}), low = std::min({c[0], c[1], c[2]});
        paper += high > 0 && high >= kPaperBrightnessShare * brightest && high - low <= kPaperSaturation * high;
    }
    return double(paper) / points.size();
}

}  // namespace

QuadScore ScoreQuad(const cv::Mat& blurred, const cv::Mat& grey, const Quad& quad)
{
    QuadScore score;
    score.weakestSide = 1;
    int brighterInside = 0;
    for (int side = 0; side < 4; ++side) {
        const cv::Point2d from = quad[side], to = quad[(side + 1) % 4];
        const cv::Point2d along = to - from;
        const double length = cv::norm(along);
        if (length < 1)
            return QuadScore();
        // Corners run clockwise on the screen, so the inside lies to the right of each side.
        const cv::Point2d inward(-along.y / length, along.x / length);
        int brighter = 0;
        for (int i = 0; i < kSamplesPerSide; ++i) {
            const double t = kSideEndShare + (1 - 2 * kSideEndShare) * i / (kSamplesPerSide - 1);
            const cv::Point2d p = from + along * t;
            const cv::Point2d in = p + inward * kAcross, out = p - inward * kAcross;
            if (!InPicture(grey, in) || !InPicture(grey, out))
                continue;
            const int inside = GreyAt(grey, in), outside = GreyAt(grey, out);
            brighter += inside - outside >= std::max(double(kMinStep), kMinStepShare * inside);
        }
        brighterInside += brighter;
        score.weakestSide = std::min(score.weakestSide, double(brighter) / kSamplesPerSide);
    }
    score.contrast = double(brighterInside) / (4 * kSamplesPerSide);
    score.paperInside = PaperInside(blurred, quad);
    return score;
}

}  // namespace pagedetector

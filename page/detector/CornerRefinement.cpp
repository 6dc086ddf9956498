#include "CornerRefinement.h"

#include <opencv2/imgproc.hpp>

#include <array>
#include <cmath>
#include <vector>

namespace pagedetector {

namespace {

// Points looked at along each side, leaving its ends (where the corner's rounding and
// neighbouring side's step lie) alone.
constexpr int kSamplesPerSide = 40;
constexpr float kSideEndShare = 0.1f;
// How far across the side (full pixels, at least) a step is looked for: the working copy's
// pixel, the thickened edge and the polygon's approximation together.
constexpr float kMinSearchReach = 4.0f;
constexpr float kReachPerWorkingPixel = 3.0f;
constexpr float kFinestStride = 0.5f;
constexpr float kStridesPerReach = 16;
// A step weaker than this (grey levels over two pixels) is no edge of the page.
constexpr float kMinStep = 12.0f;
// A side needs this share of its samples on a step to be fitted again.
constexpr int kMinStepsPerSide = kSamplesPerSide / 3;
// Grey as the weighted sum of blue, green and red, in fixed point.
constexpr int kWeightBits = 10;
constexpr int kBlueWeight = 117, kGreenWeight = 601, kRedWeight = 306;

struct Line {
    cv::Point2f point;
    cv::Point2f direction;
};

// The grey of the picture's pixel at (x, y), averaged over its 3 × 3 neighbourhood to
// quiet the camera's noise; NAN off the picture.
float BoxGrey(const cv::Mat& bgr, int x, int y)
{
    if (x < 1 || y < 1 || x + 1 >= bgr.cols || y + 1 >= bgr.rows)
        return NAN;
    int sum = 0;
    for (int row = y - 1; row <= y + 1; ++row) {
        const uchar* p = bgr.ptr<uchar>(row) + 3 * (x - 1);
        for (int i = 0; i < 3; ++i, p += 3)
            sum += kBlueWeight * p[0] + kGreenWeight * p[1] + kRedWeight * p[2];
    }
    return float(sum) / (9 << kWeightBits);
}

// The smoothed grey at `p`, interpolated bilinearly. Read straight from the picture, so
// that the time does not grow with the picture's size: only the sides' surroundings are
// ever looked at.
float Sample(const cv::Mat& bgr, cv::Point2f p)
{
    const int x = cvFloor(p.x), y = cvFloor(p.y);
    const float fx = p.x - x, fy = p.y - y;
    return (BoxGrey(bgr, x, y) * (1 - fx) + BoxGrey(bgr, x + 1, y) * fx) * (1 - fy) +
           (BoxGrey(bgr, x, y + 1) * (1 - fx) + BoxGrey(bgr, x + 1, y + 1) * fx) * fy;
}

// The point across `p` (along `normal`) with the strongest step, if any is strong enough.
bool StrongestStep(const cv::Mat& bgr, cv::Point2f p, cv::Point2f normal, float reach, cv::Point2f& step)
{
    float best = kMinStep;
    bool found = false;
    // Half a pixel apart, or farther on a large picture whose reach is long: the fitted line
    // averages the steps of forty points.
    const float stride = std::max(kFinestStride, reach / kStridesPerReach);
    for (float offset = -reach; offset <= reach; offset += stride) {
        const float ahead = Sample(bgr, p + normal * (offset + 1));
        const float behind = Sample(bgr, p + normal * (offset - 1));
        const float strength = std::abs(ahead - behind);
        if (strength > best) {  // NAN compares false: off the picture is never a step
            best = strength;
            step = p + normal * offset;
            found = true;
        }
    }
    return found;
}

bool FitSide(const cv::Mat& bgr, cv::Point2f from, cv::Point2f to, float reach, Line& line)
{
    const cv::Point2f along = to - from;
    const float length = std::sqrt(along.dot(along));
    if (length < 1)
        return false;
    const cv::Point2f normal(-along.y / length, along.x / length);
    std::vector<cv::Point2f> steps;
    for (int i = 0; i < kSamplesPerSide; ++i) {
        const float t = kSideEndShare + (1 - 2 * kSideEndShare) * i / (kSamplesPerSide - 1);
        cv::Point2f step;
        if (StrongestStep(bgr, from + along * t, normal, reach, step))
            steps.push_back(step);
    }
    if (static_cast<int>(steps.size()) < kMinStepsPerSide)
        return false;
    cv::Vec4f fitted;
    cv::fitLine(steps, fitted, cv::DIST_HUBER, 0, 0.01, 0.01);
    line = {cv::Point2f(fitted[2], fitted[3]), cv::Point2f(fitted[0], fitted[1])};
    return true;
}

bool Intersect(const Line& a, const Line& b, cv::Point2f& at)
{
    const float cross = a.direction.x * b.direction.y - a.direction.y * b.direction.x;
    if (std::abs(cross) < 1e-3f)
        return false;
    const cv::Point2f d = b.point - a.point;
    const float t = (d.x * b.direction.y - d.y * b.direction.x) / cross;
    at = a.point + a.direction * t;
    return true;
}

float Distance(cv::Point2f a, cv::Point2f b)
{
    const cv::Point2f d = a - b;
    return std::sqrt(d.dot(d));
}

}  // namespace

Quad RefinedCorners(const cv::Mat& bgr, const Quad& quad, float workingPixel)
{
    const float reach = std::max(kMinSearchReach, kReachPerWorkingPixel * workingPixel);
    std::array<Line, 4> sides;
    for (int i = 0; i < 4; ++i) {
        if (!FitSide(bgr, quad[i], quad[(i + 1) % 4], reach, sides[i]))
            return quad;
    }
    Quad refined;
    for (int i = 0; i < 4; ++i) {
        // Corner i joins the side that ends there and the side that starts there.
        if (!Intersect(sides[(i + 3) % 4], sides[i], refined[i]))
            return quad;
        if (Distance(refined[i], quad[i]) > 2 * reach)
            return quad;
    }
    return refined;
}

}  // namespace pagedetector

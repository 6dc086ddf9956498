/*
 * Measures how far a polygon's corners are from square, and orders four corners by their angles
 * around their mean point.
 */
#include "QuadGeometry.h"

#include <algorithm>
#include <cmath>

namespace pagedetector {

namespace {

// The direction from the centre that names the first corner: up and to the left.
constexpr double kTopLeftAngle = -0.75 * CV_PI;

double AngleDistance(double a, double b)
{
    // Angles wrap at a full turn: 174° and -135° differ by 309°, but lie 51° apart the short way
    // round.
    const double d = std::fmod(std::abs(a - b), 2 * CV_PI);
    return std::min(d, 2 * CV_PI - d);
}

cv::Point2f QuadCentre(const Quad& quad)
{
    return (quad[0] + quad[1] + quad[2] + quad[3]) * 0.25f;
}

}  // namespace

double MaxCornerCosine(const std::vector<cv::Point>& polygon)
{
    double worst = 0;
    const size_t n = polygon.size();
    for (size_t i = 0; i < n; ++i) {
        const cv::Point2d previous = polygon[(i + n - 1) % n] - polygon[i];
        const cv::Point2d next = polygon[(i + 1) % n] - polygon[i];
        const double lengths = std::sqrt(previous.dot(previous) * next.dot(next));
        // Two coinciding neighbours leave no angle to measure, so the answer is the worst possible
        // cosine.
        if (lengths == 0)
            return 1;
        // The absolute value treats 72° and 108° alike, both about 0.31.
        worst = std::max(worst, std::abs(previous.dot(next)) / lengths);
    }
    return worst;
}

Quad OrderedCorners(const std::vector<cv::Point>& polygon)
{
    return OrderedCorners(std::vector<cv::Point2f>(polygon.begin(), polygon.end()));
}

Quad OrderedCorners(const std::vector<cv::Point2f>& polygon)
{
    Quad quad;
    // Reads four points whatever the polygon's size, so callers must pass at least four.
    for (int i = 0; i < 4; ++i)
        quad[i] = polygon[i];
    const cv::Point2f centre = QuadCentre(quad);
    const auto angle = [centre](const cv::Point2f& p) { return std::atan2(p.y - centre.y, p.x - centre.x); };
    // Clockwise on the screen, whose y axis points down, is the order of rising angle.
    std::sort(quad.begin(), quad.end(), [&](const auto& a, const auto& b) { return angle(a) < angle(b); });
    const auto first = std::min_element(quad.begin(), quad.end(), [&](const auto& a, const auto& b) {
        return AngleDistance(angle(a), kTopLeftAngle) < AngleDistance(angle(b), kTopLeftAngle);
    });
    // Rotating keeps the clockwise order. A wide, tilted page with corners at -34°, -6°, 146° and
    // 174° has its top-left one sorted last; 174° is nearest to -135°, so it moves to the front.
    std::rotate(quad.begin(), first, quad.end());
    return quad;
}

}  // namespace pagedetector

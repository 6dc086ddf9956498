/*
 * Finds a page outline by fixed-threshold edges and polygon fitting on a reduced copy, and returns
 * its corners in the coordinates of the picture given.
 */
#include "BaselineFinder.h"

#include <opencv2/imgproc.hpp>

#include <algorithm>
#include <vector>

namespace pagebench {

namespace {

constexpr int kHeight = 500;
constexpr int kContoursLookedAt = 5;

}  // namespace

std::optional<std::array<cv::Point2f, 4>> FindPageBaseline(const cv::Mat& bgr)
{
    // The width follows the same factor. A picture of 1000 rows gives 0.5, so a corner found at
    // (100, 50) goes back as (200, 100).
    const double scale = double(kHeight) / bgr.rows;
    cv::Mat small, grey, edges;
    cv::resize(bgr, small, cv::Size(), scale, scale);
    cv::cvtColor(small, grey, cv::COLOR_BGR2GRAY);
    cv::GaussianBlur(grey, grey, cv::Size(5, 5), 0);
    cv::Canny(grey, edges, 75, 200);
    std::vector<std::vector<cv::Point>> contours;
    cv::findContours(edges, contours, cv::RETR_LIST, cv::CHAIN_APPROX_SIMPLE);
    std::sort(contours.begin(), contours.end(),
              [](const auto& a, const auto& b) { return cv::contourArea(a) > cv::contourArea(b); });
    contours.resize(std::min<size_t>(contours.size(), kContoursLookedAt));
    for (const auto& contour : contours) {
        std::vector<cv::Point> polygon;
        cv::approxPolyDP(contour, polygon, 0.02 * cv::arcLength(contour, true), true);
        if (polygon.size() != 4)
            continue;
        std::array<cv::Point2f, 4> corners;
        for (int i = 0; i < 4; ++i)
            corners[i] = cv::Point2f(polygon[i]) * float(1 / scale);
        // The corners keep the order of the contour, so a caller can't count on which comes first.
        return corners;
    }
    return std::nullopt;
}

}  // namespace pagebench

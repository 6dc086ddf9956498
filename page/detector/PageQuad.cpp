#include "PageQuad.h"

#include "CornerRefinement.h"
#include "EdgeMaps.h"
#include "QuadGeometry.h"

#include <opencv2/imgproc.hpp>

#include <algorithm>
#include <vector>

namespace pagedetector {

namespace {

// The page is looked for in a copy about this long on its longer side: enough to see a
// page's edges, small enough to look at many edge maps within a frame's time.
constexpr int kWorkingSide = 500;
// A page covers between these shares of the frame: smaller is a card or a stamp on the
// desk, larger leaves no desk around it to tell its edges by.
constexpr double kMinAreaShare = 0.05;
constexpr double kMaxAreaShare = 0.95;
// The polygon that follows a contour may stray from it by this share of its perimeter.
constexpr double kApproximationShare = 0.02;
// A page's corners seen under a tilted camera stay within about 72° to 108°.
constexpr double kMaxCornerCosine = 0.32;
// A corner this close (working pixels) to the frame's edge belongs to a page cut by it.
constexpr double kFrameMargin = 3.0;
// A region that runs off the frame counts as a cut page when it is this convex.
constexpr double kCutPageSolidity = 0.9;

struct Candidate {
    Quad quad;
    double area = 0;
};

struct Search {
    cv::Size frame;
    double minArea = 0;
    double maxArea = 0;
    std::optional<Candidate> best;
    std::vector<std::vector<cv::Point>> cutRegions;  // convex regions running off the frame
};

bool TouchesFrame(const std::vector<cv::Point>& points, cv::Size frame)
{
    return std::any_of(points.begin(), points.end(), [frame](const cv::Point& p) {
        return p.x < kFrameMargin || p.y < kFrameMargin || p.x > frame.width - 1 - kFrameMargin ||
               p.y > frame.height - 1 - kFrameMargin;
    });
}

void Consider(Search& search, const std::vector<cv::Point>& contour)
{
    const double area = cv::contourArea(contour);
    if (area < search.minArea)
        return;
    std::vector<cv::Point> polygon;
    cv::approxPolyDP(contour, polygon, kApproximationShare * cv::arcLength(contour, true), true);
    if (TouchesFrame(polygon, search.frame)) {
        std::vector<cv::Point> hull;
        cv::convexHull(contour, hull);
        if (area >= kCutPageSolidity * cv::contourArea(hull))
            search.cutRegions.push_back(std::move(hull));
        return;
    }
    const double polygonArea = cv::contourArea(polygon);
    if (polygon.size() != 4 || !cv::isContourConvex(polygon) || polygonArea > search.maxArea ||
        polygonArea < search.minArea || MaxCornerCosine(polygon) > kMaxCornerCosine)
        return;
    if (!search.best || polygonArea > search.best->area)
        search.best = Candidate{OrderedCorners(polygon), polygonArea};
}

// The best quadrilateral lies inside a convex region that runs off the frame: the page is
// cut by the frame's edge, and what was found is something printed on it.
bool LiesInCutPage(const Search& search)
{
    const cv::Point2f centre = QuadCentre(search.best->quad);
    return std::any_of(search.cutRegions.begin(), search.cutRegions.end(), [&](const auto& region) {
        return cv::contourArea(region) > search.best->area && cv::pointPolygonTest(region, centre, false) > 0;
    });
}

}  // namespace

std::optional<Quad> FindPageQuad(const cv::Mat& bgr)
{
    const double scale = std::min(1.0, double(kWorkingSide) / std::max(bgr.cols, bgr.rows));
    cv::Mat small;
    if (scale < 1.0)
        cv::resize(bgr, small, cv::Size(), scale, scale, cv::INTER_AREA);
    else
        small = bgr;

    Search search;
    search.frame = small.size();
    search.minArea = kMinAreaShare * small.total();
    search.maxArea = kMaxAreaShare * small.total();
    for (const cv::Mat& map : EdgeMaps(small)) {
        std::vector<std::vector<cv::Point>> contours;
        cv::findContours(map, contours, cv::RETR_LIST, cv::CHAIN_APPROX_SIMPLE);
        for (const auto& contour : contours)
            Consider(search, contour);
    }
    if (!search.best || LiesInCutPage(search))
        return std::nullopt;

    Quad quad = search.best->quad;
    for (cv::Point2f& corner : quad)
        corner *= float(1.0 / scale);
    return RefinedCorners(bgr, quad, float(1.0 / scale));
}

void WarpQuad(const cv::Mat& source, const Quad& quad, cv::Mat& target)
{
    const cv::Point2f rectangle[4] = {
        {0, 0}, {float(target.cols), 0}, {float(target.cols), float(target.rows)}, {0, float(target.rows)}};
    const cv::Mat transform = cv::getPerspectiveTransform(quad.data(), rectangle);
    cv::warpPerspective(source, target, transform, target.size(), cv::INTER_LINEAR, cv::BORDER_REPLICATE);
}

}  // namespace pagedetector

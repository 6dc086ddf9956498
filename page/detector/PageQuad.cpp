#include "PageQuad.h"

#include "CornerRefinement.h"
#include "EdgeMaps.h"
#include "LineQuads.h"
#include "QuadGeometry.h"
#include "QuadScore.h"

#include <opencv2/imgproc.hpp>

#include <algorithm>
#include <vector>

namespace pagedetector {

namespace {

// The page is looked for in a copy about this long on its longer side: enough to see a
// page's edges, small enough to look at many edge maps within a frame's time.
constexpr int kWorkingSide = 500;
// The straightened page's outer pixels that repeat the one just inside them (WarpQuad).
constexpr int kEdgeInset = 2;
// A page covers between these shares of the frame: smaller is a card or a stamp on the
// desk, larger leaves no desk around it to tell its edges by.
constexpr double kMinAreaShare = 0.05;
constexpr double kMaxAreaShare = 0.95;
// The polygon that follows a contour may stray from it by this share of its perimeter.
constexpr double kApproximationShare = 0.02;
// A page's corners seen under a tilted camera stay within about 72° to 108°.
constexpr double kMaxCornerCosine = 0.32;
// An outline with a notch is taken as a page when it fills this share of its hull.
constexpr double kOccludedPageSolidity = 0.85;
// Paper is brighter than the desk next to it at nearly every point of a page's sides; a
// pen across one, or a sheet over a corner, hides part of it.
constexpr double kMinContrast = 0.6;
constexpr double kMinWeakestSide = 0.25;
// Most of a page's inside is paper; a card, a book or a printed picture is coloured or dark.
constexpr double kMinPaperInside = 0.4;
// An outline with two neighbouring corners this close (working pixels) to one edge of the
// frame runs along that edge: it is a page cut by it. A page's own corner alone may lie a
// few photo pixels from the edge and is still a corner.
constexpr double kFrameMargin = 3.0;
// A region that runs off the frame counts as a cut page when it is this convex and its
// outline, the frame's edge included, is a polygon of a few straight sides: a page cut by
// one or two edges of the frame has up to six. A desk lit unevenly, or the desk around
// everything, is not.
constexpr double kCutPageSolidity = 0.9;
constexpr size_t kMaxCutPageSides = 6;
// How far (working pixels) inside such a region everything found must lie to be on it.
constexpr double kInsideCutPage = 2 * kFrameMargin;
// The corners that lines meet at need only lie in the frame.
constexpr double kLineCornerMargin = 0.0;

struct Candidate {
    Quad quad;
    double area = 0;
};

struct Search {
    cv::Size frame;
    double minArea = 0;
    double maxArea = 0;
    std::vector<Candidate> candidates;
    std::optional<Candidate> best;
    std::vector<std::vector<cv::Point>> cutRegions;  // convex regions running off the frame
};

// Which edges of the frame a point lies at: left, top, right, bottom as bits 0 to 3.
int EdgesAt(const cv::Point& p, cv::Size frame)
{
    return (p.x < kFrameMargin ? 1 : 0) | (p.y < kFrameMargin ? 2 : 0) |
           (p.x > frame.width - 1 - kFrameMargin ? 4 : 0) | (p.y > frame.height - 1 - kFrameMargin ? 8 : 0);
}

bool RunsAlongFrame(const std::vector<cv::Point>& polygon, cv::Size frame)
{
    for (std::size_t i = 0; i < polygon.size(); ++i) {
        if (EdgesAt(polygon[i], frame) & EdgesAt(polygon[(i + 1) % polygon.size()], frame))
            return true;
    }
    return false;
}

std::vector<cv::Point> Polygon(const std::vector<cv::Point>& outline)
{
    std::vector<cv::Point> polygon;
    cv::approxPolyDP(outline, polygon, kApproximationShare * cv::arcLength(outline, true), true);
    return polygon;
}

void ConsiderQuad(Search& search, const std::vector<cv::Point>& polygon)
{
    const double area = cv::contourArea(polygon);
    if (polygon.size() != 4 || !cv::isContourConvex(polygon) || area > search.maxArea ||
        area < search.minArea || MaxCornerCosine(polygon) > kMaxCornerCosine)
        return;
    search.candidates.push_back(Candidate{OrderedCorners(polygon), area});
}

// The candidate with the most area on clear steps up from the desk: a hull that took in
// something lying against the page has a side across the bare desk, a quadrilateral of
// print inside the page is darker than the paper around it, and a line of the desk's grain
// beside the page has no paper along it.
void ChooseBest(Search& search, const PaperLook& paper)
{
    double bestWeight = 0;
    for (const Candidate& candidate : search.candidates) {
        const QuadScore score = ScoreQuad(paper, candidate.quad);
        const double weight = candidate.area * score.contrast * score.contrast;
        if (!score.paperRunsPast && score.paperInside >= kMinPaperInside && score.contrast >= kMinContrast &&
            score.weakestSide >= kMinWeakestSide && weight > bestWeight) {
            bestWeight = weight;
            search.best = candidate;
        }
    }
}

void Consider(Search& search, const std::vector<cv::Point>& contour)
{
    const double area = cv::contourArea(contour);
    if (area < search.minArea)
        return;
    const std::vector<cv::Point> polygon = Polygon(contour);
    std::vector<cv::Point> hull;
    cv::convexHull(contour, hull);
    const double hullArea = cv::contourArea(hull);
    if (RunsAlongFrame(polygon, search.frame)) {
        if (polygon.size() <= kMaxCutPageSides && hullArea <= search.maxArea &&
            area >= kCutPageSolidity * hullArea)
            search.cutRegions.push_back(std::move(hull));
        return;
    }
    ConsiderQuad(search, polygon);
    // A pen or a finger across the page's edge bites a notch into its outline; the hull
    // closes it again, where the outline still fills nearly all of the hull.
    if (area >= kOccludedPageSolidity * hullArea)
        ConsiderQuad(search, Polygon(hull));
}

// The best quadrilateral lies well inside a convex region that runs off the frame: the page
// is cut by the frame's edge, and what was found is something printed on it. A region
// that merely ends at the quadrilateral's sides (the page and a bright part of the desk
// taken together) says nothing about it.
bool LiesInCutPage(const Search& search)
{
    const Quad& quad = search.best->quad;
    return std::any_of(search.cutRegions.begin(), search.cutRegions.end(), [&](const auto& region) {
        return std::all_of(quad.begin(), quad.end(), [&](const cv::Point2f& corner) {
            return cv::pointPolygonTest(region, corner, true) > kInsideCutPage;
        });
    });
}

// The copy the page is looked for in, and its scale against the picture.
cv::Mat WorkingCopy(const cv::Mat& bgr, double& scale)
{
    scale = std::min(1.0, double(kWorkingSide) / std::max(bgr.cols, bgr.rows));
    if (scale == 1.0)
        return bgr;
    // Bilinear is enough: the maps blur the copy before they look at it.
    cv::Mat small;
    cv::resize(bgr, small, cv::Size(), scale, scale, cv::INTER_LINEAR);
    return small;
}

}  // namespace

std::optional<Quad> FindPageQuad(const cv::Mat& bgr)
{
    double scale = 1.0;
    const cv::Mat small = WorkingCopy(bgr, scale);
    Search search;
    search.frame = small.size();
    search.minArea = kMinAreaShare * small.total();
    search.maxArea = kMaxAreaShare * small.total();
    const EdgeMapSet maps = EdgeMaps(small);
    for (const cv::Mat& map : maps.maps) {
        std::vector<std::vector<cv::Point>> contours;
        cv::findContours(map, contours, cv::RETR_LIST, cv::CHAIN_APPROX_SIMPLE);
        for (const auto& contour : contours)
            Consider(search, contour);
    }
    const QuadLimits limits{search.frame, search.minArea, search.maxArea, kLineCornerMargin,
                            kMaxCornerCosine};
    const PaperLook paper(maps.blurred, maps.grey);
    for (const Quad& quad : LineQuads(maps.grey, paper, limits)) {
        std::vector<cv::Point2f> polygon(quad.begin(), quad.end());
        search.candidates.push_back(Candidate{quad, cv::contourArea(polygon)});
    }
    ChooseBest(search, paper);
    if (!search.best || LiesInCutPage(search))
        return std::nullopt;

    Quad quad = search.best->quad;
    for (cv::Point2f& corner : quad)
        corner *= float(1.0 / scale);
    return RefinedCorners(bgr, quad, float(1.0 / scale));
}

void WarpQuad(const cv::Mat& source, const Quad& quad, cv::Mat& target)
{
    // OpenCV puts a pixel's centre at its whole coordinates, so the page's rectangle runs
    // from half a pixel before the first centre to half a pixel past the last: mapped onto
    // 0 … width instead, the first column sat on the page's very edge and the last a whole
    // pixel inside it.
    const float right = float(target.cols) - 0.5f;
    const float bottom = float(target.rows) - 0.5f;
    const cv::Point2f rectangle[4] = {{-0.5f, -0.5f}, {right, -0.5f}, {right, bottom}, {-0.5f, bottom}};
    const cv::Mat transform = cv::getPerspectiveTransform(quad.data(), rectangle);
    cv::warpPerspective(source, target, transform, target.size(), cv::INTER_LINEAR, cv::BORDER_REPLICATE);
    // Even so, the page's outermost pixels in the photo are the lens's blend of paper and
    // desk, a dark line along every side once the scan look whitens the paper beside it:
    // they repeat the page just inside them instead.
    if (target.cols <= 2 * kEdgeInset || target.rows <= 2 * kEdgeInset)
        return;
    const cv::Mat inside =
        target(cv::Rect(kEdgeInset, kEdgeInset, target.cols - 2 * kEdgeInset, target.rows - 2 * kEdgeInset))
            .clone();
    cv::copyMakeBorder(inside, target, kEdgeInset, kEdgeInset, kEdgeInset, kEdgeInset, cv::BORDER_REPLICATE);
}

}  // namespace pagedetector

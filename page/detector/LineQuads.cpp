#include "LineQuads.h"

#include "QuadGeometry.h"

#include <opencv2/imgproc.hpp>

#include <algorithm>
#include <cmath>

namespace pagedetector {

namespace {

// A segment shorter than this share of the frame's longer side is print or grain.
constexpr double kMinSegmentShare = 0.04;
// The segments are looked for at half the working size: the page's edges are long and
// straight there too, and the corners are made exact on the full picture afterwards.
constexpr double kDetectorScale = 0.5;
// A line needs this much length of segments, as a share of the frame's longer side.
constexpr double kMinLineShare = 0.06;
// Segments belong to one line when their directions differ by less than this (radians) and
// they lie this close (pixels) to it.
constexpr double kSameLineAngle = 0.045;
constexpr double kSameLineDistance = 2.5;
// The longest lines only: the page's edges are among them, and the pairs grow as the square.
constexpr size_t kMaxLines = 26;
// A line is a page's edge where paper lies on one side of it and something darker on the
// other: at this share of its points at least. The desk's grain, a book's edge or a line of print inside the page is not.
constexpr double kMinPaperEdgeShare = 0.5;
constexpr double kEdgeSampleStep = 3.0;
// Opposite sides of a page seen under a tilted camera differ in direction by less than this.
constexpr double kMaxOppositeAngle = 0.4;
// A side's own line must cover this share of it, and the four sides this share on average.
constexpr double kMinSideCover = 0.2;
constexpr double kMinMeanCover = 0.45;

struct Interval {
    double from;
    double to;
};

struct Line {
    cv::Point2d point;
    cv::Point2d direction;        // unit length, pointing into the lower half-plane of angles
    double angle = 0;             // of the direction, in [0, π)
    double length = 0;            // of its segments together
    double paperEdge = 0;         // the share of its points with paper on one side, darker on the other
    std::vector<Interval> cover;  // where along the direction its segments lie
};

double AlongLine(const Line& line, cv::Point2d p)
{
    return (p - line.point).dot(line.direction);
}

double FromLine(const Line& line, cv::Point2d p)
{
    const cv::Point2d d = p - line.point;
    return std::abs(d.x * line.direction.y - d.y * line.direction.x);
}

double AngleBetween(double a, double b)
{
    const double d = std::abs(a - b);
    return std::min(d, CV_PI - d);
}

Line LineOf(cv::Point2d a, cv::Point2d b)
{
    Line line;
    line.point = a;
    line.direction = (b - a) / cv::norm(b - a);
    if (line.direction.y < 0 || (line.direction.y == 0 && line.direction.x < 0))
        line.direction = -line.direction;
    line.angle = std::atan2(line.direction.y, line.direction.x);
    return line;
}

void AddSegment(Line& line, cv::Point2d a, cv::Point2d b)
{
    const double from = AlongLine(line, a), to = AlongLine(line, b);
    line.cover.push_back({std::min(from, to), std::max(from, to)});
    line.length += cv::norm(b - a);
}

double PaperEdgeShare(const Line& line, const PaperLook& paper)
{
    const cv::Point2d across(-line.direction.y, line.direction.x);
    int points = 0, edges = 0;
    for (const Interval& piece : line.cover) {
        for (double t = piece.from; t <= piece.to; t += kEdgeSampleStep, ++points) {
            const cv::Point2d p = line.point + line.direction * t;
            edges += paper.IsPaperStep(p, across) || paper.IsPaperStep(p, -across);
        }
    }
    return points ? double(edges) / points : 0;
}

// The segments of `grey`, joined into lines, longest first.
std::vector<Line> Lines(const cv::Mat& grey, const PaperLook& paper)
{
    const double longSide = std::max(grey.cols, grey.rows);
    std::vector<cv::Vec4f> segments;
    cv::createLineSegmentDetector(cv::LSD_REFINE_NONE, kDetectorScale)->detect(grey, segments);
    std::sort(segments.begin(), segments.end(), [](const cv::Vec4f& a, const cv::Vec4f& b) {
        return std::hypot(a[2] - a[0], a[3] - a[1]) > std::hypot(b[2] - b[0], b[3] - b[1]);
    });
    std::vector<Line> lines;
    for (const cv::Vec4f& s : segments) {
        const cv::Point2d a(s[0], s[1]), b(s[2], s[3]);
        if (cv::norm(b - a) < kMinSegmentShare * longSide)
            break;
        const Line own = LineOf(a, b);
        const auto same = std::find_if(lines.begin(), lines.end(), [&](const Line& line) {
            return AngleBetween(line.angle, own.angle) < kSameLineAngle &&
                   FromLine(line, a) < kSameLineDistance && FromLine(line, b) < kSameLineDistance;
        });
        if (same != lines.end()) {
            AddSegment(*same, a, b);
        } else {
            lines.push_back(own);
            AddSegment(lines.back(), a, b);
        }
    }
    lines.erase(std::remove_if(lines.begin(), lines.end(),
                               [&](Line& line) {
                                   if (line.length < kMinLineShare * longSide)
                                       return true;
                                   line.paperEdge = PaperEdgeShare(line, paper);
                                   return line.paperEdge < kMinPaperEdgeShare;
                               }),
                lines.end());
    std::sort(lines.begin(), lines.end(),
              [](const Line& a, const Line& b) { return a.length * a.paperEdge > b.length * b.paperEdge; });
    if (lines.size() > kMaxLines)
        lines.resize(kMaxLines);
    return lines;
}

bool Intersection(const Line& a, const Line& b, cv::Point2d& at)
{
    const double cross = a.direction.x * b.direction.y - a.direction.y * b.direction.x;
    if (std::abs(cross) < 1e-6)
        return false;
    const cv::Point2d d = b.point - a.point;
    at = a.point + a.direction * ((d.x * b.direction.y - d.y * b.direction.x) / cross);
    return true;
}

// The share of the stretch between `a` and `b` that the line's segments cover.
double Cover(const Line& line, cv::Point2d a, cv::Point2d b)
{
    const double from = std::min(AlongLine(line, a), AlongLine(line, b));
    const double to = std::max(AlongLine(line, a), AlongLine(line, b));
    std::vector<Interval> parts;
    for (const Interval& i : line.cover) {
        const Interval clipped{std::max(i.from, from), std::min(i.to, to)};
        if (clipped.to > clipped.from)
            parts.push_back(clipped);
    }
    std::sort(parts.begin(), parts.end(),
              [](const Interval& x, const Interval& y) { return x.from < y.from; });
    double covered = 0, reached = from;
    for (const Interval& i : parts) {
        covered += std::max(0.0, i.to - std::max(i.from, reached));
        reached = std::max(reached, i.to);
    }
    return to > from ? covered / (to - from) : 0;
}

bool InFrame(cv::Point2d p, const QuadLimits& limits)
{
    return p.x >= limits.frameMargin && p.y >= limits.frameMargin &&
           p.x <= limits.frame.width - 1 - limits.frameMargin &&
           p.y <= limits.frame.height - 1 - limits.frameMargin;
}

// The quadrilateral of two pairs of opposite lines, when it is one a page could make.
void TryQuad(const std::array<const Line*, 4>& sides, const QuadLimits& limits, std::vector<Quad>& quads)
{
    // Sides in turn: first, third, second, fourth line.
    std::array<cv::Point2d, 4> corners;
    for (int i = 0; i < 4; ++i) {
        if (!Intersection(*sides[i], *sides[(i + 1) % 4], corners[i]) || !InFrame(corners[i], limits))
            return;
    }
    double cover = 0;
    for (int i = 0; i < 4; ++i) {
        const double side = Cover(*sides[(i + 1) % 4], corners[i], corners[(i + 1) % 4]);
        if (side < kMinSideCover)
            return;
        cover += side / 4;
    }
    if (cover < kMinMeanCover)
        return;
    std::vector<cv::Point> polygon;
    for (const cv::Point2d& c : corners)
        polygon.emplace_back(cvRound(c.x), cvRound(c.y));
    const double area = cv::contourArea(polygon);
    if (area < limits.minArea || area > limits.maxArea || !cv::isContourConvex(polygon) ||
        MaxCornerCosine(polygon) > limits.maxCornerCosine)
        return;
    std::vector<cv::Point2f> exact(corners.begin(), corners.end());
    quads.push_back(OrderedCorners(exact));
}

}  // namespace

std::vector<Quad> LineQuads(const cv::Mat& grey, const PaperLook& paper, const QuadLimits& limits)
{
    const std::vector<Line> lines = Lines(grey, paper);
    const double minSide = std::sqrt(limits.minArea) / 2;
    std::vector<std::pair<int, int>> opposite;
    for (size_t i = 0; i < lines.size(); ++i) {
        for (size_t j = i + 1; j < lines.size(); ++j) {
            if (AngleBetween(lines[i].angle, lines[j].angle) < kMaxOppositeAngle &&
                FromLine(lines[i], lines[j].point) > minSide)
                opposite.emplace_back(int(i), int(j));
        }
    }
    std::vector<Quad> quads;
    for (size_t p = 0; p < opposite.size(); ++p) {
        const Line& a = lines[opposite[p].first];
        const Line& b = lines[opposite[p].second];
        for (size_t q = p + 1; q < opposite.size(); ++q) {
            const Line& c = lines[opposite[q].first];
            const Line& d = lines[opposite[q].second];
            if (AngleBetween(a.angle, c.angle) < CV_PI / 2 - 2 * kMaxOppositeAngle)
                continue;
            TryQuad({&a, &c, &b, &d}, limits, quads);
        }
    }
    return quads;
}

}  // namespace pagedetector

#include "PageTurn.h"

#include <opencv2/core.hpp>

namespace pagedetector {

namespace {

// The turned picture's lines must be this much longer in all: a page's lines are many and
// long, what runs across them (a table's rules, a column's first letters) few and short.
constexpr double kTurnedLead = 2.0;

double LineLength(const TextLayout& layout)
{
    double length = 0;
    for (const TextLine& line : layout.lines)
        length += line.box.width;
    return length;
}

}  // namespace

cv::Mat TurnedClockwise(const cv::Mat& picture)
{
    cv::Mat turned;
    cv::rotate(picture, turned, cv::ROTATE_90_CLOCKWISE);
    return turned;
}

cv::Mat TurnedBack(const cv::Mat& picture)
{
    cv::Mat back;
    cv::rotate(picture, back, cv::ROTATE_90_COUNTERCLOCKWISE);
    return back;
}

OrientedLayout FindOrientedLines(const cv::Mat& grey, int workingSide)
{
    OrientedLayout upright{FindTextLines(grey, workingSide), false};
    OrientedLayout turned{FindTextLines(TurnedClockwise(grey), workingSide), true};
    return LineLength(turned.layout) > kTurnedLead * LineLength(upright.layout) ? turned : upright;
}

cv::Rect UnturnedRect(const cv::Rect& box, cv::Size turnedSize)
{
    // Turned clockwise, the picture's point (x, y) lies at (rows - 1 - y, x): its rows
    // are the turned picture's columns from the right.
    return cv::Rect(box.y, turnedSize.width - box.br().x, box.height, box.width);
}

}  // namespace pagedetector

#include "ThinAreas.h"

#include <opencv2/imgproc.hpp>

#include <algorithm>
#include <vector>

namespace pagedetector {

namespace {

// The thin light areas are looked for on a copy about this long on its longer side: a
// shaded row or a highlighter's stroke is a few of its pixels high, a stroke of body text
// under one.
constexpr int kFinerSide = 1024;
// Over a square of this side, a thin area's tone (its brightest channel relative to the
// paper) varies no more than the noise allows (kEvenDeviations of it, and kEvenFloor for
// print's own grain), lies between kLightestInk and kDarkestPaper or is coloured by
// kLeastChroma: neither ink, nor paper, nor text, whose strokes make any square uneven.
constexpr int kEvenSide = 5;
constexpr float kEvenDeviations = 3.0f;
constexpr float kEvenFloor = 0.02f;
constexpr float kLightestInk = 0.45f;
constexpr float kDarkestPaper = 0.95f;
constexpr float kLeastChroma = 0.08f;
// A thin area is at least this many pixels of the copy across (a shaded row, a line of
// text highlighted): specks of even noise in deep shadow are not.
constexpr int kLeastThinSide = 7;
// The square's test fails along an area's edges: the area is grown back over them.
constexpr int kEdgeGrowth = 5;

}  // namespace

cv::Mat SolidAtFinerSize(const cv::Mat& picture, const cv::Mat& paperOfCopy, const cv::Mat& solidOfCopy,
                         float paperLevel, float noise)
{
    const int longer = std::max(picture.cols, picture.rows);
    const int factor = std::max(1, longer / kFinerSide);
    const cv::Size size(picture.cols / factor, picture.rows / factor);
    cv::Mat finer;
    cv::resize(picture(cv::Rect(cv::Point(), size * factor)), finer, size, 0, 0, cv::INTER_AREA);
    finer.convertTo(finer, CV_32F);
    cv::Mat paper;
    cv::resize(paperOfCopy, paper, size, 0, 0, cv::INTER_LINEAR);
    cv::Mat relative;
    cv::divide(finer, paper, relative, 1.0 / paperLevel);
    std::vector<cv::Mat> channels;
    cv::split(relative, channels);
    std::vector<cv::Mat> paperChannels;
    cv::split(paper, paperChannels);
    cv::Mat tone = channels[0].clone();
    cv::Mat least = channels[0].clone();
    cv::Mat light = paperChannels[0].clone();
    for (std::size_t c = 1; c < channels.size(); ++c) {
        cv::max(tone, channels[c], tone);
        cv::min(least, channels[c], least);
        cv::max(light, paperChannels[c], light);
    }
    cv::Mat chroma;
    cv::divide(tone - least, cv::max(tone, kEvenFloor), chroma);
    const cv::Size square(kEvenSide, kEvenSide);
    cv::Mat mean;
    cv::Mat meanSquare;
    cv::Mat meanChroma;
    cv::blur(tone, mean, square, cv::Point(-1, -1), cv::BORDER_REPLICATE);
    cv::blur(tone.mul(tone), meanSquare, square, cv::Point(-1, -1), cv::BORDER_REPLICATE);
    cv::blur(chroma, meanChroma, square, cv::Point(-1, -1), cv::BORDER_REPLICATE);
    cv::Mat spread;
    cv::sqrt(cv::max(meanSquare - mean.mul(mean), 0.0), spread);
    // The camera's noise relative to the paper, less by the averaging into the copy.
    cv::Mat allowed;
    cv::divide(kEvenDeviations * noise / float(factor), light, allowed);
    allowed += kEvenFloor;
    cv::Mat thin =
        (spread < allowed) & (mean > kLightestInk) & ((mean < kDarkestPaper) | (meanChroma > kLeastChroma));
    cv::morphologyEx(thin, thin, cv::MORPH_OPEN,
                     cv::getStructuringElement(cv::MORPH_ELLIPSE, cv::Size(kLeastThinSide, kLeastThinSide)));
    cv::dilate(thin, thin, cv::getStructuringElement(cv::MORPH_ELLIPSE, cv::Size(kEdgeGrowth, kEdgeGrowth)));
    cv::Mat solid;
    cv::resize(solidOfCopy, solid, size, 0, 0, cv::INTER_LINEAR);
    cv::Mat thinShare;
    thin.convertTo(thinShare, CV_32F, 1.0 / 255);
    cv::max(solid, thinShare, solid);
    return solid;
}

}  // namespace pagedetector

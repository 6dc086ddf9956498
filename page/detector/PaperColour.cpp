#include "PaperColour.h"

#include <opencv2/imgproc.hpp>

#include <algorithm>

namespace pagedetector {

namespace {

// The colour is judged on a copy this long: a page's paper is wide.
constexpr int kColourSide = 240;
// Paper's channels differ by at most this share of the brightest (as the finder's paper),
// and the paper's light (its brightest tenth) reaches at least this grey: a page in a
// gutter's shadow is darker, but not all of it.
constexpr double kPaperSaturation = 0.22;
constexpr int kPaperLight = 110;
constexpr double kPaperShare = 0.6;
constexpr double kLightQuantile = 0.9;

}  // namespace

bool LooksLikePaper(const cv::Mat& picture, const cv::Rect& box)
{
    const cv::Rect inside = box & cv::Rect(0, 0, picture.cols, picture.rows);
    if (inside.empty())
        return false;
    const double scale = std::min(1.0, double(kColourSide) / std::max(inside.width, inside.height));
    cv::Mat small;
    cv::resize(picture(inside), small, cv::Size(), scale, scale, cv::INTER_AREA);
    int grey = 0;
    int histogram[256] = {};
    for (int y = 0; y < small.rows; ++y) {
        const unsigned char* p = small.ptr<unsigned char>(y);
        for (int x = 0; x < small.cols; ++x, p += 3) {
            const int high = std::max({p[0], p[1], p[2]});
            const int low = std::min({p[0], p[1], p[2]});
            grey += high - low <= kPaperSaturation * high;
            ++histogram[high];
        }
    }
    const double wanted = (1.0 - kLightQuantile) * double(small.total());
    double seen = 0;
    int light = 255;
    for (; light > 0 && seen + histogram[light] < wanted; --light)
        seen += histogram[light];
    return grey >= kPaperShare * double(small.total()) && light >= kPaperLight;
}

}  // namespace pagedetector

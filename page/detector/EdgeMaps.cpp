#include "EdgeMaps.h"

#include <opencv2/imgproc.hpp>

#include <array>

namespace pagedetector {

namespace {

// Blurring first takes away the desk's grain, the camera's noise and most of the print.
constexpr int kBlurSide = 5;
// Canny's hysteresis thresholds: a faint level for a page on a desk of nearly its own
// colour, a strong one for a page on a busy desk, whose grain a faint level would join up.
struct CannyLevel {
    double low;
    double high;
};
constexpr std::array<CannyLevel, 2> kCannyLevels = {{{20, 60}, {60, 180}}};

void AddMapsOf(const cv::Mat& channel, const cv::Mat& thicken, EdgeMapSet& set)
{
    // Both levels share one pair of gradients.
    cv::Mat dx, dy;
    cv::Sobel(channel, dx, CV_16S, 1, 0, 3);
    cv::Sobel(channel, dy, CV_16S, 0, 1, 3);
    for (const CannyLevel& level : kCannyLevels) {
        cv::Mat edges;
        cv::Canny(dx, dy, edges, level.low, level.high);
        cv::dilate(edges, edges, thicken);
        set.maps.push_back(edges);
    }
    cv::Mat cut;
    cv::threshold(channel, cut, 0, 255, cv::THRESH_BINARY | cv::THRESH_OTSU);
    set.maps.push_back(cut);
}

}  // namespace

EdgeMapSet EdgeMaps(const cv::Mat& bgr)
{
    EdgeMapSet set;
    cv::GaussianBlur(bgr, set.blurred, cv::Size(kBlurSide, kBlurSide), 0);
    cv::cvtColor(set.blurred, set.grey, cv::COLOR_BGR2GRAY);
    AddMapsOf(set.grey, cv::getStructuringElement(cv::MORPH_RECT, cv::Size(3, 3)), set);
    return set;
}

}  // namespace pagedetector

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

void AddMapsOf(const cv::Mat& channel, const cv::Mat& thicken, std::vector<cv::Mat>& maps)
{
    for (const CannyLevel& level : kCannyLevels) {
        cv::Mat edges;
        cv::Canny(channel, edges, level.low, level.high);
        cv::dilate(edges, edges, thicken);
        maps.push_back(edges);
    }
    cv::Mat cut;
    cv::threshold(channel, cut, 0, 255, cv::THRESH_BINARY | cv::THRESH_OTSU);
    maps.push_back(cut);
}

}  // namespace

std::vector<cv::Mat> EdgeMaps(const cv::Mat& bgr)
{
    cv::Mat blurred;
    cv::GaussianBlur(bgr, blurred, cv::Size(kBlurSide, kBlurSide), 0);
    std::array<cv::Mat, 4> channels;
    cv::split(blurred, channels.data());
    cv::cvtColor(blurred, channels[3], cv::COLOR_BGR2GRAY);

    const cv::Mat thicken = cv::getStructuringElement(cv::MORPH_RECT, cv::Size(3, 3));
    std::vector<cv::Mat> maps;
    for (const cv::Mat& channel : channels)
        AddMapsOf(channel, thicken, maps);
    return maps;
}

}  // namespace pagedetector

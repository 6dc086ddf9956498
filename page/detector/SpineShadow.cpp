#include "SpineShadow.h"

#include "TextLines.h"

#include <opencv2/imgproc.hpp>

#include <algorithm>
#include <array>
#include <cmath>

namespace pagedetector {

namespace {

// The paper's light is estimated on a picture this long, where a closing over this share
// of it takes the print away (wider than a character, narrower than the shadow's edge).
constexpr int kLightSide = 400;
constexpr double kClosingOfSide = 1.0 / 40;
// The page's bright light: the level the brightest part of its paper reaches.
constexpr double kBrightQuantile = 0.95;
// Deeper shadow than this is not lifted: there the camera's noise is as strong as the print.
constexpr double kLargestGain = 2.5;
constexpr int kGainBits = 8;

int OddAtLeast3(double value)
{
    const int whole = std::max(3, int(std::lround(value)));
    return whole % 2 ? whole : whole + 1;
}

int Quantile(const cv::Mat& grey, double share)
{
    int histogram[256] = {};
    for (int y = 0; y < grey.rows; ++y) {
        const unsigned char* row = grey.ptr<unsigned char>(y);
        for (int x = 0; x < grey.cols; ++x)
            ++histogram[row[x]];
    }
    const double wanted = share * double(grey.total());
    double seen = 0;
    for (int level = 0; level < 256; ++level) {
        seen += histogram[level];
        if (seen >= wanted)
            return level;
    }
    return 255;
}

}  // namespace

void EvenOutPaperLight(cv::Mat& picture)
{
    const cv::Mat grey = GreyOf(picture);
    const double scale = std::min(1.0, double(kLightSide) / std::max(grey.cols, grey.rows));
    cv::Mat light;
    cv::resize(grey, light, cv::Size(), scale, scale, cv::INTER_AREA);
    const int closing = OddAtLeast3(std::max(light.cols, light.rows) * kClosingOfSide);
    cv::morphologyEx(light, light, cv::MORPH_CLOSE,
                     cv::getStructuringElement(cv::MORPH_ELLIPSE, cv::Size(closing, closing)));
    cv::GaussianBlur(light, light, cv::Size(closing, closing), 0);
    const int bright = Quantile(light, kBrightQuantile);
    std::array<int, 256> gain{};
    for (int level = 0; level < 256; ++level)
        gain[std::size_t(level)] = int(std::lround(
            (1 << kGainBits) * std::clamp(double(bright) / std::max(1, level), 1.0, kLargestGain)));
    cv::Mat full;
    cv::resize(light, full, picture.size(), 0, 0, cv::INTER_LINEAR);
    for (int y = 0; y < picture.rows; ++y) {
        unsigned char* row = picture.ptr<unsigned char>(y);
        const unsigned char* paper = full.ptr<unsigned char>(y);
        for (int x = 0; x < picture.cols; ++x) {
            const int g = gain[paper[x]];
            for (int c = 0; c < 3; ++c) {
                unsigned char& value = row[3 * x + c];
                value = static_cast<unsigned char>(std::min(255, (value * g) >> kGainBits));
            }
        }
    }
}

}  // namespace pagedetector

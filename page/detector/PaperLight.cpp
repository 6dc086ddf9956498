#include "PaperLight.h"

#include <opencv2/imgproc.hpp>

#include <algorithm>
#include <cmath>
#include <vector>

namespace pagedetector {

namespace {

// A solid area's edge is a step of the print's own sharpness; the light's fall-off and a
// hand's or a sleeve's shadow change over many times its width. A step is told by the slope
// of the log level at two scales: for an edge whose own blur is s, the slope seen through a
// Gaussian of 1 px is sqrt(s² + 4²) / sqrt(s² + 1²) times the one seen through 4 px: 2.9 for
// a printed edge (s about 1 px of the copy), 1.1 for the benchmark's hand shadows (s about
// 8). Steps of less than about 4 % are left to the paper.
constexpr double kFineSigma = 1.0;
constexpr double kCoarseSigma = 4.0;
constexpr float kSharpness = 1.8f;
constexpr float kLeastSlope = 0.01f;
// A pixel whose colour, relative to its brightest channel, differs from the paper's tint
// by this much in any channel is a coloured area.
constexpr float kTintSpread = 0.07f;
// A region cut off from the page's paper by sharp edges is paper again when it is no
// darker than this share below the paper's light around it (a white table cell between
// shaded rows); darker, it is solid (a grey row, a photograph, the desk).
constexpr float kDarkerThanPaper = 0.1f;
// The page's paper is the brightest region of at least this share of the copy.
constexpr double kLeastPaperShare = 0.02;
// With less of the copy left as paper, the areas are not told apart and every pixel
// counts as paper, as for a page with nothing solid on it.
constexpr double kLeastPaperLeft = 0.1;
// The solid areas' edges themselves are a blend of the two sides: left out with the areas.
constexpr int kEdgeReach = 1;
// Partial weights at a level of the fill count as whole from this share on.
constexpr float kTrustedWeight = 0.5f;
cv::Mat LogLevel(const cv::Mat& closed)
{
    std::vector<cv::Mat> channels;
    cv::split(closed, channels);
    cv::Mat brightest = channels[0].clone();
    for (std::size_t c = 1; c < channels.size(); ++c)
        cv::max(brightest, channels[c], brightest);
    cv::Mat level;
    brightest.convertTo(level, CV_32F, 1.0, 1.0);
    cv::log(level, level);
    return level;
}

cv::Mat SlopeAt(const cv::Mat& level, double sigma)
{
    cv::Mat smooth;
    cv::GaussianBlur(level, smooth, cv::Size(), sigma, sigma, cv::BORDER_REPLICATE);
    cv::Mat dx;
    cv::Mat dy;
    // Sobel's 3 × 3 differences span two pixels and weigh four rows: an eighth is the slope.
    cv::Sobel(smooth, dx, CV_32F, 1, 0, 3, 1.0 / 8, 0, cv::BORDER_REPLICATE);
    cv::Sobel(smooth, dy, CV_32F, 0, 1, 3, 1.0 / 8, 0, cv::BORDER_REPLICATE);
    cv::Mat slope;
    cv::magnitude(dx, dy, slope);
    return slope;
}

cv::Mat SharpEdges(const cv::Mat& level)
{
    const cv::Mat fine = SlopeAt(level, kFineSigma);
    const cv::Mat coarse = SlopeAt(level, kCoarseSigma);
    cv::Mat edges = (fine > kLeastSlope) & (fine > kSharpness * coarse);
    cv::dilate(edges, edges,
               cv::getStructuringElement(cv::MORPH_RECT, cv::Size(2 * kEdgeReach + 1, 2 * kEdgeReach + 1)));
    return edges;
}

float Median(std::vector<float>& values)
{
    if (values.empty())
        return 0.0f;
    const auto middle = values.begin() + std::ptrdiff_t(values.size() / 2);
    std::nth_element(values.begin(), middle, values.end());
    return *middle;
}

// Where the copy's colour is not the paper's tint. The tint is the median colour of the
// brighter half of the copy, relative to the brightest channel: the lamp's.
cv::Mat ColouredAreas(const cv::Mat& closed)
{
    const int channels = closed.channels();
    cv::Mat coloured(closed.size(), CV_8U, cv::Scalar(0));
    if (channels == 1)
        return coloured;
    std::vector<float> brightness;
    for (int y = 0; y < closed.rows; ++y)
        for (int x = 0; x < closed.cols; ++x) {
            const cv::Vec3b& p = closed.at<cv::Vec3b>(y, x);
            brightness.push_back(float(std::max({p[0], p[1], p[2]})));
        }
    const float half = Median(brightness);
    std::vector<float> ratios[3];
    for (int y = 0; y < closed.rows; ++y)
        for (int x = 0; x < closed.cols; ++x) {
            const cv::Vec3b& p = closed.at<cv::Vec3b>(y, x);
            const float top = float(std::max({p[0], p[1], p[2]}));
            if (top < half || top <= 0)
                continue;
            for (int c = 0; c < 3; ++c)
                ratios[c].push_back(float(p[c]) / top);
        }
    float tint[3];
    for (int c = 0; c < 3; ++c)
        tint[c] = Median(ratios[c]);
    for (int y = 0; y < closed.rows; ++y)
        for (int x = 0; x < closed.cols; ++x) {
            const cv::Vec3b& p = closed.at<cv::Vec3b>(y, x);
            const float top = std::max(1.0f, float(std::max({p[0], p[1], p[2]})));
            float spread = 0.0f;
            for (int c = 0; c < 3; ++c)
                spread = std::max(spread, std::abs(float(p[c]) / top - tint[c]));
            coloured.at<uchar>(y, x) = spread > kTintSpread ? 255 : 0;
        }
    return coloured;
}

// `values` where `weights` (CV_32F, 0 … 1) is whole, and filled in elsewhere from the
// weighted values around: a pyramid of weighted means, each level filling the next finer
// one's gaps (push-pull).
cv::Mat FilledIn(const cv::Mat& values, const cv::Mat& weights)
{
    std::vector<cv::Mat> sums{cv::Mat()};
    std::vector<cv::Mat> masses{weights.clone()};
    std::vector<cv::Mat> spread(std::size_t(values.channels()), weights);
    cv::Mat spreadWeights;
    cv::merge(spread, spreadWeights);
    cv::multiply(values, spreadWeights, sums[0]);
    while (std::min(sums.back().cols, sums.back().rows) > 2) {
        cv::Mat sum;
        cv::Mat mass;
        cv::pyrDown(sums.back(), sum);
        cv::pyrDown(masses.back(), mass);
        sums.push_back(sum);
        masses.push_back(mass);
    }
    cv::Mat filled;
    for (std::size_t level = sums.size(); level-- > 0;) {
        const cv::Mat& sum = sums[level];
        const cv::Mat& mass = masses[level];
        cv::Mat coarser;
        if (filled.empty()) {
            const double total = cv::sum(mass)[0];
            const cv::Scalar mean = total > 0 ? cv::sum(sum) / total : cv::Scalar::all(255);
            coarser = cv::Mat(sum.size(), sum.type(), mean);
        } else {
            cv::pyrUp(filled, coarser, sum.size());
        }
        filled.create(sum.size(), sum.type());
        const int channels = sum.channels();
        for (int y = 0; y < sum.rows; ++y) {
            const float* s = sum.ptr<float>(y);
            const float* m = mass.ptr<float>(y);
            const float* c = coarser.ptr<float>(y);
            float* out = filled.ptr<float>(y);
            for (int x = 0; x < sum.cols; ++x) {
                const float trust = std::min(1.0f, m[x] / kTrustedWeight);
                for (int k = 0; k < channels; ++k) {
                    const int i = x * channels + k;
                    const float own = m[x] > 0 ? s[i] / m[x] : c[i];
                    out[i] = trust * own + (1.0f - trust) * c[i];
                }
            }
        }
    }
    return filled;
}

// Each region between the sharp edges, apart from the coloured areas, is paper or solid:
// the page's paper is the brightest large one; another is paper when it is about as light
// as the page's paper filled in over it.
cv::Mat SolidRegions(const cv::Mat& level, const cv::Mat& open)
{
    cv::Mat labels;
    cv::Mat stats;
    cv::Mat centroids;
    const int count = cv::connectedComponentsWithStats(open, labels, stats, centroids, 4, CV_32S);
    cv::Mat brightness;
    cv::exp(level, brightness);
    std::vector<double> sums(std::size_t(count), 0.0);
    for (int y = 0; y < labels.rows; ++y)
        for (int x = 0; x < labels.cols; ++x)
            sums[std::size_t(labels.at<int>(y, x))] += brightness.at<float>(y, x);
    const double least = kLeastPaperShare * double(labels.total());
    int page = -1;
    double brightest = 0.0;
    for (int label = 1; label < count; ++label) {
        const int area = stats.at<int>(label, cv::CC_STAT_AREA);
        const double mean = sums[std::size_t(label)] / area;
        if (area >= least && mean > brightest) {
            brightest = mean;
            page = label;
        }
    }
    cv::Mat solid = open == 0;
    if (page < 0)
        return solid;
    cv::Mat pageWeights;
    cv::Mat(labels == page).convertTo(pageWeights, CV_32F, 1.0 / 255);
    const cv::Mat around = FilledIn(brightness, pageWeights);
    std::vector<double> paperSums(std::size_t(count), 0.0);
    for (int y = 0; y < labels.rows; ++y)
        for (int x = 0; x < labels.cols; ++x)
            paperSums[std::size_t(labels.at<int>(y, x))] += around.at<float>(y, x);
    std::vector<uchar> isSolid(std::size_t(count), 0);
    for (int label = 1; label < count; ++label)
        isSolid[std::size_t(label)] =
            label != page &&
            sums[std::size_t(label)] < (1.0 - kDarkerThanPaper) * paperSums[std::size_t(label)];
    for (int y = 0; y < labels.rows; ++y)
        for (int x = 0; x < labels.cols; ++x)
            if (isSolid[std::size_t(labels.at<int>(y, x))])
                solid.at<uchar>(y, x) = 255;
    return solid;
}

}  // namespace

PaperLight PaperLightOf(const cv::Mat& closed, const cv::Mat& banded)
{
    PaperLight light;
    closed.convertTo(light.paper, CV_32F);
    banded.convertTo(light.banded, CV_32F);
    const cv::Mat level = LogLevel(closed);
    const cv::Mat open = (SharpEdges(level) | ColouredAreas(closed)) == 0;
    const cv::Mat solid = SolidRegions(level, open);
    light.solid = cv::Mat(closed.size(), CV_32F, cv::Scalar(0));
    if (cv::countNonZero(solid) > (1.0 - kLeastPaperLeft) * double(solid.total()))
        return light;
    cv::Mat paperWeights;
    cv::Mat(solid == 0).convertTo(paperWeights, CV_32F, 1.0 / 255);
    light.paper = FilledIn(light.paper, paperWeights);
    light.banded = FilledIn(light.banded, paperWeights);
    solid.convertTo(light.solid, CV_32F, 1.0 / 255);
    return light;
}

}  // namespace pagedetector

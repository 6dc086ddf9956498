#include "PaperLight.h"

#include <opencv2/imgproc.hpp>

#include <algorithm>
#include <array>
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
// counts as paper, as for a page with nothing solid on it. A page an eighth of the frame,
// on a desk, leaves a tenth of it as paper; its desk and a large dark block would be divided
// by themselves.
constexpr double kLeastPaperLeft = 0.03;
// The solid areas' edges themselves are a blend of the two sides: left out with the areas.
constexpr int kEdgeReach = 1;
// Partial weights at a level of the fill count as whole from this share on.
constexpr float kTrustedWeight = 0.5f;
// The paper reaches the lamp's brightest light: of the large regions between sharp edges,
// the page's paper is the one whose brighter pixels, this share of the way up, are the
// brightest (TintSample).
constexpr double kLitShare = 0.9;
constexpr int kLevels = 256;

// The brightest channel of each pixel of the closed copy (8 bits).
cv::Mat Brightest(const cv::Mat& closed)
{
    std::vector<cv::Mat> channels;
    cv::split(closed, channels);
    cv::Mat brightest = channels[0].clone();
    for (std::size_t c = 1; c < channels.size(); ++c)
        cv::max(brightest, channels[c], brightest);
    return brightest;
}

cv::Mat LogLevel(const cv::Mat& brightest)
{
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

using Histogram = std::array<int, kLevels>;

// The level at `share` of the way up `histogram`, of `count` pixels.
int LevelAt(const Histogram& histogram, int count, double share)
{
    const int wanted = int(share * (count - 1));
    int below = 0;
    for (int level = 0; level < kLevels; ++level) {
        below += histogram[std::size_t(level)];
        if (below > wanted)
            return level;
    }
    return kLevels - 1;
}

// Of the regions `labels` of at least kLeastPaperShare of the copy, the one whose
// kLitShare-th percentile of `brightest` is the brightest, with its histogram in `its`;
// -1 when there is none.
int LitRegion(const cv::Mat& labels, const cv::Mat& stats, const cv::Mat& brightest, Histogram& its)
{
    const double least = kLeastPaperShare * double(labels.total());
    std::vector<int> large(std::size_t(stats.rows), -1);
    std::vector<Histogram> histograms;
    for (int label = 1; label < stats.rows; ++label)
        if (stats.at<int>(label, cv::CC_STAT_AREA) >= least) {
            large[std::size_t(label)] = int(histograms.size());
            histograms.push_back(Histogram{});
        }
    for (int y = 0; y < labels.rows; ++y)
        for (int x = 0; x < labels.cols; ++x) {
            const int index = large[std::size_t(labels.at<int>(y, x))];
            if (index >= 0)
                ++histograms[std::size_t(index)][brightest.at<uchar>(y, x)];
        }
    int page = -1;
    int lit = -1;
    for (int label = 1; label < stats.rows; ++label) {
        const int index = large[std::size_t(label)];
        if (index < 0)
            continue;
        const int level =
            LevelAt(histograms[std::size_t(index)], stats.at<int>(label, cv::CC_STAT_AREA), kLitShare);
        if (level > lit) {
            lit = level;
            page = label;
            its = histograms[std::size_t(index)];
        }
    }
    return page;
}

// The pixels the paper's tint is taken from: the lit half (at or above its median) of the
// page's paper as the sharp edges alone cut it out (LitRegion). Not the brighter half of
// the whole copy: where a desk fills more than half of it, that half is the desk's (all of
// it, when the closing has made its level even), and the paper, in another tint, would be
// taken for a coloured area. Nor the region brightest on average: where the lamp falls off
// across the page, a light area on its bright side is. Without such a region, the brighter
// half of the copy.
cv::Mat TintSample(const cv::Mat& brightest, const cv::Mat& edges)
{
    cv::Mat labels;
    cv::Mat stats;
    cv::Mat centroids;
    cv::connectedComponentsWithStats(edges == 0, labels, stats, centroids, 4, CV_32S);
    Histogram histogram{};
    const int page = LitRegion(labels, stats, brightest, histogram);
    if (page < 0) {
        for (int y = 0; y < brightest.rows; ++y)
            for (int x = 0; x < brightest.cols; ++x)
                ++histogram[brightest.at<uchar>(y, x)];
        return brightest >= LevelAt(histogram, int(brightest.total()), 0.5);
    }
    const int half = LevelAt(histogram, stats.at<int>(page, cv::CC_STAT_AREA), 0.5);
    return (labels == page) & (brightest >= half);
}

// The paper's tint: the median colour of `sample`, relative to its brightest channel: the
// lamp's.
cv::Vec3f TintOf(const cv::Mat& closed, const cv::Mat& sample)
{
    std::vector<float> ratios[3];
    for (int y = 0; y < closed.rows; ++y)
        for (int x = 0; x < closed.cols; ++x) {
            const cv::Vec3b& p = closed.at<cv::Vec3b>(y, x);
            const float top = float(std::max({p[0], p[1], p[2]}));
            if (!sample.at<uchar>(y, x) || top <= 0)
                continue;
            for (int c = 0; c < 3; ++c)
                ratios[c].push_back(float(p[c]) / top);
        }
    cv::Vec3f tint;
    for (int c = 0; c < 3; ++c)
        tint[c] = ratios[c].empty() ? 1.0f : Median(ratios[c]);
    return tint;
}

// Where the copy's colour is not the paper's tint (TintSample).
cv::Mat ColouredAreas(const cv::Mat& closed, const cv::Mat& brightest, const cv::Mat& edges)
{
    cv::Mat coloured(closed.size(), CV_8U, cv::Scalar(0));
    if (closed.channels() == 1)
        return coloured;
    const cv::Vec3f tint = TintOf(closed, TintSample(brightest, edges));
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
    const cv::Mat brightest = Brightest(closed);
    const cv::Mat level = LogLevel(brightest);
    const cv::Mat edges = SharpEdges(level);
    const cv::Mat open = (edges | ColouredAreas(closed, brightest, edges)) == 0;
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

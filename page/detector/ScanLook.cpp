#include "ScanLook.h"

#include <opencv2/imgproc.hpp>

#include <algorithm>
#include <array>
#include <cmath>
#include <memory>
#include <vector>

namespace pagedetector {

namespace {

// The paper is estimated on a copy of this many pixels on its longer side: the lamp's
// fall-off and a hand's shadow change over tens of pixels of it, print over a few.
constexpr int kWorkingSide = 512;
// The closing that takes the print away spans this share of the longer side: wider than
// a heading's strokes and a character of body text (about 4 mm on A4), narrower than the
// shadow's soft edge.
constexpr double kClosingShare = 0.03;
constexpr int kMedianSide = 5;
// A copy's pixel counts as coloured when its channels, each relative to its paper, differ
// by this much; a picture with fewer such pixels than kColourPixels is grey.
constexpr float kColourSpread = 0.15f;
constexpr int kColourPixels = 4;
// The statistics of paper and ink are taken on every kSampleStep-th pixel of every
// kSampleStep-th row.
constexpr int kSampleStep = 4;
// Relative to its paper, a pixel brighter than kPaperFloor is paper (or a light colour),
// darker than kInkCeiling ink.
constexpr float kPaperFloor = 0.6f;
constexpr float kPaperCeiling = 1.6f;
constexpr float kInkCeiling = 0.5f;
// The black point: the ink's median, within these bounds, and this when there is hardly
// any ink to measure.
constexpr float kLowestBlack = 0.08f;
constexpr float kHighestBlack = 0.35f;
constexpr float kUsualBlack = 0.2f;
constexpr double kLeastInkShare = 0.001;
// The white point lies this many of the paper's own noise deviations below its level: a
// lamp's fall-off multiplies the camera's noise where it divides the light, and a fixed
// white point would leave the paper grainy in deep shadow.
constexpr float kWhiteDeviations = 3.0f;
constexpr float kLeastToneRange = 0.25f;
constexpr float kQuartileToDeviation = 0.6745f;
// Colour weaker than the noise is taken away: this many deviations of it, plus what JPEG's
// halved chroma leaves along the strokes.
constexpr float kChromaDeviations = 3.0f;
constexpr float kChromaFloor = 0.04f;
constexpr float kFullScale = 255.0f;
// The paper's level is kept in 16 bits, in grey levels times this.
constexpr double kPaperScale = 256.0;

int OddAtLeastThree(double size)
{
    const int rounded = std::max(3, int(std::lround(size)));
    return rounded | 1;
}

cv::Mat WorkingCopy(const cv::Mat& picture)
{
    const int longer = std::max(picture.cols, picture.rows);
    if (longer <= kWorkingSide)
        return picture.clone();
    const double scale = double(kWorkingSide) / longer;
    cv::Mat small;
    cv::resize(picture, small, cv::Size(), scale, scale, cv::INTER_AREA);
    return small;
}

// The paper of a working copy: the print closed over, stray bright or dark specks taken
// out by a median, the blocks the closing leaves smoothed away. Grey levels as floats.
cv::Mat PaperOfCopy(const cv::Mat& small)
{
    const int side = OddAtLeastThree(std::max(small.cols, small.rows) * kClosingShare);
    const cv::Mat shape = cv::getStructuringElement(cv::MORPH_ELLIPSE, cv::Size(side, side));
    cv::Mat closed;
    cv::morphologyEx(small, closed, cv::MORPH_CLOSE, shape, cv::Point(-1, -1), 1, cv::BORDER_REPLICATE);
    cv::medianBlur(closed, closed, kMedianSide);
    cv::Mat paper;
    closed.convertTo(paper, CV_32F);
    cv::GaussianBlur(paper, paper, cv::Size(side, side), 0, 0, cv::BORDER_REPLICATE);
    cv::max(paper, 1.0, paper);
    return paper;
}

bool HasColour(const cv::Mat& small, const cv::Mat& paper)
{
    cv::Mat relative;
    small.convertTo(relative, CV_32F);
    cv::divide(relative, paper, relative);
    int coloured = 0;
    for (int y = 0; y < relative.rows; ++y) {
        const cv::Vec3f* row = relative.ptr<cv::Vec3f>(y);
        for (int x = 0; x < relative.cols; ++x) {
            const cv::Vec3f& p = row[x];
            const float spread = std::max({p[0], p[1], p[2]}) - std::min({p[0], p[1], p[2]});
            if (spread > kColourSpread && ++coloured >= kColourPixels)
                return true;
        }
    }
    return false;
}

cv::Mat FullSizePaper(const cv::Mat& paperOfCopy, cv::Size size)
{
    cv::Mat scaled;
    paperOfCopy.convertTo(scaled, CV_16U, kPaperScale);
    cv::Mat full;
    cv::resize(scaled, full, size, 0, 0, cv::INTER_LINEAR);
    return full;
}

// What the tone curve needs: the paper's level relative to its estimate, the ink's, and
// the camera's noise in grey levels (as it was before any division).
struct Tones {
    float paper = 1.0f;
    float black = kUsualBlack;
    float noise = 0.0f;
};

float Quantile(std::vector<float>& values, double share)
{
    if (values.empty())
        return 0.0f;
    const auto at = values.begin() + std::ptrdiff_t(share * double(values.size() - 1));
    std::nth_element(values.begin(), at, values.end());
    return *at;
}

template <int Channels>
Tones MeasureTones(const cv::Mat& picture, const cv::Mat& paper)
{
    std::vector<float> relative;
    std::vector<float> level;
    std::vector<float> ink;
    std::size_t samples = 0;
    for (int y = 0; y < picture.rows; y += kSampleStep) {
        const uchar* pixels = picture.ptr<uchar>(y);
        const ushort* papers = paper.ptr<ushort>(y);
        for (int x = 0; x < picture.cols; x += kSampleStep, ++samples) {
            float brightest = 0.0f;
            float light = 1.0f;
            for (int c = 0; c < Channels; ++c) {
                const float p = std::max(1.0f, float(papers[x * Channels + c]) / float(kPaperScale));
                const float v = float(pixels[x * Channels + c]) / p;
                if (v >= brightest) {
                    brightest = v;
                    light = p;
                }
            }
            if (brightest > kPaperFloor && brightest < kPaperCeiling) {
                relative.push_back(brightest);
                level.push_back(light);
            } else if (brightest < kInkCeiling) {
                ink.push_back(brightest);
            }
        }
    }
    Tones tones;
    if (relative.empty())
        return tones;
    std::vector<float> copy = relative;
    tones.paper = Quantile(copy, 0.5);
    // The paper's brighter half is untouched by print: its spread is the noise's. In grey
    // levels of the picture, since the noise came before the lamp's light was divided out.
    std::vector<float> deviations(relative.size());
    for (std::size_t i = 0; i < relative.size(); ++i)
        deviations[i] = (relative[i] - tones.paper) * level[i];
    const float upper = Quantile(deviations, 0.75);
    const float middle = Quantile(deviations, 0.5);
    tones.noise = std::max(0.0f, upper - middle) / kQuartileToDeviation;
    if (double(ink.size()) >= kLeastInkShare * double(samples))
        tones.black = std::clamp(Quantile(ink, 0.5), kLowestBlack, kHighestBlack);
    return tones;
}

// One pixel's new look. Its brightest channel relative to its paper is its tone, stretched
// between the black point and a white point below the paper's noise; its colour, the
// channels' ratios, is kept as it is but weakened by what noise could have made, so that
// a stamp keeps its hue and the paper comes out white. What depends on the paper's level
// alone is looked up, per sixteenth of a grey level.
class ToneCurve {
public:
    explicit ToneCurve(const Tones& tones) : m_black(tones.black)
    {
        for (int i = 0; i < kLevels; ++i) {
            const float paper = std::max(1.0f, float(i << kLevelShift) / float(kPaperScale));
            const float deviation = tones.noise / paper;
            const float white = std::max(tones.paper - kWhiteDeviations * deviation, tones.black + kLeastToneRange);
            m_inverse[std::size_t(i)] = 1.0f / paper;
            m_toneScale[std::size_t(i)] = 1.0f / (white - tones.black);
            m_chromaNoise[std::size_t(i)] = kChromaDeviations * deviation;
        }
    }

    template <int Channels>
    void Apply(const uchar* pixel, const ushort* papers, uchar* out) const
    {
        float relative[Channels];
        float brightest = 0.0f;
        float darkest = kPaperCeiling;
        int light = 0;
        for (int c = 0; c < Channels; ++c) {
            const int level = papers[c] >> kLevelShift;
            relative[c] = float(pixel[c]) * m_inverse[std::size_t(level)];
            darkest = std::min(darkest, relative[c]);
            if (relative[c] >= brightest) {
                brightest = relative[c];
                light = level;
            }
        }
        const float tone = std::clamp((brightest - m_black) * m_toneScale[std::size_t(light)], 0.0f, 1.0f);
        if (tone <= 0.0f) {
            std::fill(out, out + Channels, uchar(0));
            return;
        }
        if constexpr (Channels == 1) {
            out[0] = uchar(kFullScale * tone + 0.5f);
        } else {
            const float inverse = 1.0f / brightest;
            const float saturation = 1.0f - darkest * inverse;
            const float threshold = m_chromaNoise[std::size_t(light)] * inverse + kChromaFloor;
            const float keep = saturation > threshold ? (saturation - threshold) / saturation : 0.0f;
            const float scale = kFullScale * tone;
            for (int c = 0; c < Channels; ++c) {
                const float colour = 1.0f + keep * (relative[c] * inverse - 1.0f);
                out[c] = uchar(std::min(kFullScale, scale * colour) + 0.5f);
            }
        }
    }

private:
    static constexpr int kLevelShift = 4;
    static constexpr int kLevels = 65536 >> kLevelShift;
    float m_black;
    std::array<float, kLevels> m_inverse{};
    std::array<float, kLevels> m_toneScale{};
    std::array<float, kLevels> m_chromaNoise{};
};

template <int Channels>
void ApplyCurve(const cv::Mat& picture, const cv::Mat& paper, const ToneCurve& curve, cv::Mat& look)
{
    for (int y = 0; y < picture.rows; ++y) {
        const uchar* pixels = picture.ptr<uchar>(y);
        const ushort* papers = paper.ptr<ushort>(y);
        uchar* out = look.ptr<uchar>(y);
        for (int x = 0; x < picture.cols; ++x)
            curve.Apply<Channels>(pixels + x * Channels, papers + x * Channels, out + x * Channels);
    }
}

template <int Channels>
void MakeLook(const cv::Mat& picture, const cv::Mat& paperOfCopy, cv::Mat& look)
{
    const cv::Mat paper = FullSizePaper(paperOfCopy, picture.size());
    const auto curve = std::make_unique<ToneCurve>(MeasureTones<Channels>(picture, paper));
    look.create(picture.size(), picture.type());
    ApplyCurve<Channels>(picture, paper, *curve, look);
}

}  // namespace

ELook MakeScanLook(const cv::Mat& picture, cv::Mat& look)
{
    const cv::Mat small = WorkingCopy(picture);
    const cv::Mat paper = PaperOfCopy(small);
    if (HasColour(small, paper)) {
        MakeLook<3>(picture, paper, look);
        return ELook::Colour;
    }
    cv::Mat grey;
    cv::cvtColor(picture, grey, cv::COLOR_BGR2GRAY);
    cv::Mat greyPaper;
    cv::cvtColor(paper, greyPaper, cv::COLOR_BGR2GRAY);
    cv::Mat greyLook;
    MakeLook<1>(grey, greyPaper, greyLook);
    cv::cvtColor(greyLook, look, cv::COLOR_GRAY2BGR);
    return ELook::Grey;
}

}  // namespace pagedetector
